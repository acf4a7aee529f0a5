// The drag-and-drop, clipboard, sharing and other-app web objects as script sees them. The
// platform's elements, drag arguments, share operations and web view are opaque to script: it
// only hands them back to native members.

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ExternalAppCommunication/ExternalAppServiceRequestHandler.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/ClipboardProvider.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"
#include "LinkdeckPwa/WebObjects/Disk/StreamedStorageItemWrapper.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ShareOperationDelegator.h"

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;

// Adds the bindings to the given registry. Member pointers are checked by the compiler, but the
// name strings are not, so a string must be changed together with the script that uses it.
void RegisterContainerScriptClasses(plat::jsengine::ClassRegistry& registry) {
    // Needed as a parameter type: HandleDragOver and SetWindowElement both take a UIElement.
    ScriptClass<plat::ui::UIElement>(registry, "Windows.UI.Xaml.UIElement");
    // SetDropElement and SetDragOutElement take their panel as this type.
    ScriptClass<plat::ui::StackPanel>(registry, "Windows.UI.Xaml.Controls.StackPanel");
    // The interface is bound under the name of the platform's control. Script passes it as the
    // second argument of SetDragOutElement.
    ScriptClass<plat::webview::IWebView>(registry, "Windows.UI.Xaml.Controls.WebView");
    // Script can receive these arguments from a drag event and pass them to HandleDragOver or
    // ValidateItems, which read them natively.
    ScriptClass<plat::datatransfer::DragEventArgs>(registry, "Windows.UI.Xaml.DragEventArgs");
    ScriptClass<plat::datatransfer::ShareOperation>(
        registry, "Windows.ApplicationModel.DataTransfer.ShareTarget.ShareOperation");

    using WebObjects::Container::ContainerDropHandler;
    // Common prefix of the three container classes. It is a std::string so that the class name can
    // be appended with a plus sign.
    const std::string container = "LinkdeckPwa.WebObjects.Container.";
    // Besides the calls that show and hide the panel, single steps of a drag are exposed, such as
    // HandleDragOver, ResetDraggingTimer and DispatchItemsValidated, so script can drive them
    // itself. The default constructor uses the default clock; Create, which takes another clock,
    // is not bound. DragHandlded is spelled the same in the string and the member, and script must
    // subscribe under that spelling.
    ScriptClass<ContainerDropHandler>(registry, container + "ContainerDropHandler")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Method("ActivateDragDropElement", &ContainerDropHandler::ActivateDragDropElement)
        .Method("ActivateDropElementWithProps", &ContainerDropHandler::ActivateDropElementWithProps)
        .Event("DragHandlded", &ContainerDropHandler::DragHandlded)
        .Event("DragLeave", &ContainerDropHandler::DragLeave)
        .Event("DragOver", &ContainerDropHandler::DragOver)
        .Event("FilesDropped", &ContainerDropHandler::FilesDropped)
        .Event("ItemsValidated", &ContainerDropHandler::ItemsValidated)
        .Method("CancelledDrag", &ContainerDropHandler::CancelledDrag)
        .Method("ClearDropElement", &ContainerDropHandler::ClearDropElement)
        .Method("DeactivateDragDropElement", &ContainerDropHandler::DeactivateDragDropElement)
        .Method("DebugShowDroppingPanelBorder", &ContainerDropHandler::DebugShowDroppingPanelBorder)
        .Method("DispatchItemsValidated", &ContainerDropHandler::DispatchItemsValidated)
        .Property("ValidationHandled", &ContainerDropHandler::ValidationHandled)
        .Method("HandleDragOver", &ContainerDropHandler::HandleDragOver)
        .Method("ResetDraggingTimer", &ContainerDropHandler::ResetDraggingTimer)
        .Method("SetDropElement", &ContainerDropHandler::SetDropElement)
        .Method("ValidateItems", &ContainerDropHandler::ValidateItems);

    using WebObjects::Container::ContainerDragOutHandler;
    // Script calls SetDragOutElement first, as ActivateDragOutElement and UpdateDraggableElement
    // throw without a panel. The former only moves and shows the panel, while the latter also
    // replaces the candidate file. ItemTapped and PointerMoved carry an x and y pair,
    // ScrollChanged the wheel delta and DropCompleted an optional bool; DragStarting and
    // PointerExited carry no value.
    ScriptClass<ContainerDragOutHandler>(registry, container + "ContainerDragOutHandler")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Method("ActivateDragOutElement", &ContainerDragOutHandler::ActivateDragOutElement)
        .Event("DragStarting", &ContainerDragOutHandler::DragStarting)
        .Event("DropCompleted", &ContainerDragOutHandler::DropCompleted)
        .Event("ItemTapped", &ContainerDragOutHandler::ItemTapped)
        .Event("PointerExited", &ContainerDragOutHandler::PointerExited)
        .Event("PointerMoved", &ContainerDragOutHandler::PointerMoved)
        .Event("ScrollChanged", &ContainerDragOutHandler::ScrollChanged)
        .Method("ClearDragOutElement", &ContainerDragOutHandler::ClearDragOutElement)
        .Method("CreateStreamedStorageItemWrapper",
                &ContainerDragOutHandler::CreateStreamedStorageItemWrapper)
        .Method("DeactivateDragOutElement", &ContainerDragOutHandler::DeactivateDragOutElement)
        .Method("DebugShowDraggableBorder", &ContainerDragOutHandler::DebugShowDraggableBorder)
        .Method("SetDragOutElement", &ContainerDragOutHandler::SetDragOutElement)
        .Method("UpdateDraggableElement", &ContainerDragOutHandler::UpdateDraggableElement);

    using WebObjects::Container::ContainerInputListener;
    // After SetWindowElement, script learns of Shift through the ShiftKeyChanged event. The native
    // method that raises it is not bound, so script cannot trigger a report by itself.
    ScriptClass<ContainerInputListener>(registry, container + "ContainerInputListener")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("ShiftKeyChanged", &ContainerInputListener::ShiftKeyChanged)
        .Method("ClearWindowElement", &ContainerInputListener::ClearWindowElement)
        .Method("GetShiftKeyState", &ContainerInputListener::GetShiftKeyState)
        .Method("SetShiftKeyState", &ContainerInputListener::SetShiftKeyState)
        .Method("SetWindowElement", &ContainerInputListener::SetWindowElement);

    using WebObjects::Disk::StreamedStorageItemWrapper;
    // Script can create one here or through CreateStreamedStorageItemWrapper of the drag-out
    // handler, which forwards to the same factory. IsValid is bound with a getter only, so script
    // changes it through the SetIsValid method and not by assignment. When a drag starts, native
    // code calls InvokeRequestFile and then reads IsValid and StreamableFile; after the drop it
    // reads MarkAsSuccess. These members therefore decide what is dragged and whether it counts as
    // delivered.
    ScriptClass<StreamedStorageItemWrapper>(
        registry, "LinkdeckPwa.WebObjects.Disk.StreamedStorageItemWrapper")
        .Factory(&StreamedStorageItemWrapper::CreateStreamedStorageItemWrapper)
        .Implements<CommonComponent::ISubscribable>()
        .Event("FileRequested", &StreamedStorageItemWrapper::FileRequested)
        .Property("MarkAsSuccess", &StreamedStorageItemWrapper::MarkAsSuccess)
        .Property("IsValid", &StreamedStorageItemWrapper::IsValid)
        .Property("StreamableFile", &StreamedStorageItemWrapper::StreamableFile)
        .Method("CreateStreamedStorageFile", &StreamedStorageItemWrapper::CreateStreamedStorageFile)
        .Method("UpdateDraggableFile", &StreamedStorageItemWrapper::UpdateDraggableFile)
        .Method("SetStorageFileTaskResult", &StreamedStorageItemWrapper::SetStorageFileTaskResult)
        .Method("FailStorageFileTaskResult", &StreamedStorageItemWrapper::FailStorageFileTaskResult)
        .Method("SetIsValid", &StreamedStorageItemWrapper::SetIsValid)
        .Method("InvokeRequestFile", &StreamedStorageItemWrapper::InvokeRequestFile)
        .Method("DeleteDummyFile", &StreamedStorageItemWrapper::DeleteDummyFile);

    using WebObjects::ClipboardProvider;
    // Script gets no events from this class and has to ask for clipboard content by calling it.
    ScriptClass<ClipboardProvider>(registry, "LinkdeckPwa.WebObjects.ClipboardProvider")
        .DefaultConstructor()
        .Method("GetClipboardFiles", &ClipboardProvider::GetClipboardFiles)
        .Method("GetClipboardImage", &ClipboardProvider::GetClipboardImage);

    // Prefix for the classes below that sit under WebObjects. Two others belong to a namespace
    // without that part, so their full names are written out.
    const std::string external = "LinkdeckPwa.WebObjects.ExternalAppCommunication.";
    using WebObjects::ExternalAppCommunication::ShareOperationDelegator;
    // A share can be reached in two ways: by subscribing to the event, or by asking with
    // HasPendingShare and DequeuePendingFiles.
    ScriptClass<ShareOperationDelegator>(registry, external + "ShareOperationDelegator")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("OnShareOperation", &ShareOperationDelegator::OnShareOperation)
        .Method("DequeuePendingFiles", &ShareOperationDelegator::DequeuePendingFiles)
        .Method("DispatchOnShareReady", &ShareOperationDelegator::DispatchOnShareReady)
        .Method("HasPendingShare", &ShareOperationDelegator::HasPendingShare)
        .Method("InvokeShareOperationEvent", &ShareOperationDelegator::InvokeShareOperationEvent);
    using WebObjects::ExternalAppCommunication::ExternalShareProvider;
    // Bound without events and without ISubscribable, unlike the delegator above, so script can
    // only call it.
    ScriptClass<ExternalShareProvider>(registry, external + "ExternalShareProvider")
        .DefaultConstructor()
        .Method("ShareFiles", &ExternalShareProvider::ShareFiles)
        .Method("ShowShareUI", &ExternalShareProvider::ShowShareUI);

    using ExternalAppCommunication::AppServiceRequestWrapper;
    using ExternalAppCommunication::ExternalAppServiceRequestHandler;
    using WebObjects::ExternalAppCommunication::ExternalAppServiceDelegator;
    // No constructor or factory is bound, so script cannot create a request and works only with
    // those it gets from native code. The cast spells out the one SendResponse signature to bind,
    // the one that takes an ObjectDictionary and returns a Task of bool, because a template cannot
    // choose among overloads from a bare member name.
    ScriptClass<AppServiceRequestWrapper>(
        registry, "LinkdeckPwa.ExternalAppCommunication.AppServiceRequestWrapper")
        .Method("GetMessage", &AppServiceRequestWrapper::GetMessage)
        .Method("SendResponse", static_cast<plat::Task<bool> (AppServiceRequestWrapper::*)(
                                    std::shared_ptr<WebObjects::ObjectDictionary>)>(
                                    &AppServiceRequestWrapper::SendResponse));
    // Script can construct this object and pass it on, but finds no members on it, since only the
    // constructor is bound.
    ScriptClass<ExternalAppServiceRequestHandler>(
        registry, "LinkdeckPwa.ExternalAppCommunication.ExternalAppServiceRequestHandler")
        .DefaultConstructor();
    // Requests can be received through the event or fetched with DequeuePendingAppServiceRequests.
    // Dispose is bound as an ordinary method, so script has to call it explicitly when it is done
    // with the object.
    ScriptClass<ExternalAppServiceDelegator>(registry, external + "ExternalAppServiceDelegator")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("AppServiceRequestReceived", &ExternalAppServiceDelegator::AppServiceRequestReceived)
        .Method("DequeuePendingAppServiceRequests",
                &ExternalAppServiceDelegator::DequeuePendingAppServiceRequests)
        .Method("SendMessage", &ExternalAppServiceDelegator::SendMessage)
        .Method("Dispose", &ExternalAppServiceDelegator::Dispose);
}

}  // namespace LinkdeckPwa
