// The disk web objects as script sees them. Platform files and folders are opaque objects with
// a read-only name and path, handed back to native members unchanged.

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/DiskIoOperations.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "LinkdeckPwa/FileOutputStream.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Disk/ContainerFilePicker.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesFutureAccessListManager.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesZipper.h"
#include "LinkdeckPwa/WebObjects/Disk/LocalCacheFilesProvider.h"
#include "LinkdeckPwa/WebObjects/Disk/ShareStorageAccessWrapper.h"
#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "LinkdeckPwa/WebObjects/Disk/VideoMediaStream.h"
#include "Common/CommonComponent/ISubscribable.h"

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using namespace WebObjects::Disk;

namespace {

// A constructor has no address that could be given to Factory, so this function takes its place.
// Both arguments have the same type, so swapping them would compile and silently turn the
// dimensions round.
std::shared_ptr<StorageFileMediaDimensions> CreateDimensions(std::uint32_t width, std::uint32_t height) {
    return std::make_shared<StorageFileMediaDimensions>(width, height);
}

}  // namespace

// Each registration ties a native type to the name in its string, and each member to a script
// name. A C++ method can be renamed without script noticing as long as the string stays; changing
// a string changes what script has to call.
void RegisterDiskScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::storage::IStorageItem;
    // Name and Path are bound once, on the interface, and shared by the two classes below that
    // name it in Implements.
    plat::jsengine::ScriptInterface<IStorageItem>(registry, "Windows.Storage.IStorageItem")
        .Property("Name", &IStorageItem::Name)
        .Property("Path", &IStorageItem::Path);
    // Adds no members of its own; what script can read from a file comes from the interface above.
    ScriptClass<plat::storage::StorageFile>(registry, "Windows.Storage.StorageFile").Implements<IStorageItem>();
    ScriptClass<plat::storage::StorageFolder>(registry, "Windows.Storage.StorageFolder").Implements<IStorageItem>();

    // Registered without members: script can hold a stream and pass it on, but has nothing to call
    // on it.
    ScriptClass<plat::storage::RandomAccessStream>(registry, "Windows.Storage.Streams.IRandomAccessStream");
    // The script name Create differs from the native CreateFromObjects, so a search for one will
    // not find the uses of the other. It is static because it is called before any stream object
    // exists.
    ScriptClass<FileOutputStream>(registry, "LinkdeckPwa.FileOutputStream")
        .StaticMethod("Create", &FileOutputStream::CreateFromObjects)
        .Method("Write", &FileOutputStream::Write)
        .Method("Close", &FileOutputStream::Close);

    // Ends in a dot so that class names can be appended directly: "FilesZipper" becomes
    // "LinkdeckPwa.WebObjects.Disk.FilesZipper". FileOutputStream, DiskUtils, DiskIoOperations and
    // DiskIoOperationsFactory spell out a shorter prefix instead; moving them to this one would
    // change their script names.
    const std::string ns = "LinkdeckPwa.WebObjects.Disk.";
    // Has no factory or constructor binding, since results come from native calls such as
    // StorageItemWrapper::Read. Script should ask for Size first and supply an array at least that
    // long, because GetBuffer throws on a shorter one.
    ScriptClass<ReadFromDiskResult>(registry, ns + "ReadFromDiskResult")
        .Property("Size", &ReadFromDiskResult::Size)
        .Property("IsIcon", &ReadFromDiskResult::IsIcon)
        .Method("GetBuffer", &ReadFromDiskResult::GetBuffer);
    // Objects reach script in two ways, through this factory or from GetMediaDimensions, which can
    // also give null.
    ScriptClass<StorageFileMediaDimensions>(registry, ns + "StorageFileMediaDimensions")
        .Factory(&CreateDimensions)
        .Property("Width", &StorageFileMediaDimensions::Width)
        .Property("Height", &StorageFileMediaDimensions::Height);
    // Script has to keep an order here: Open, then any number of Read calls, then Close. Opens are
    // counted, so each one needs its own Close before the stream is released. GetFileSize,
    // IsHidden and GetMediaDimensions work on the file itself and need no Open.
    ScriptClass<StorageItemWrapper>(registry, ns + "StorageItemWrapper")
        .Factory(&StorageItemWrapper::CreateStorageItemWrapper)
        .Property("ContentType", &StorageItemWrapper::ContentType)
        .Property("StorageFile", &StorageItemWrapper::StorageFile)
        .Property("FolderRelativeId", &StorageItemWrapper::FolderRelativeId)
        .Property("Name", &StorageItemWrapper::Name)
        .Property("Path", &StorageItemWrapper::Path)
        .Method("Open", &StorageItemWrapper::Open)
        .Method("Close", &StorageItemWrapper::Close)
        .Method("Read", &StorageItemWrapper::Read)
        .Method("GetFileSize", &StorageItemWrapper::GetFileSize)
        .Method("IsHidden", &StorageItemWrapper::IsHidden)
        .Method("GetMediaDimensions", &StorageItemWrapper::GetMediaDimensions);
    // Another type without members, which script can only carry from one native call to another.
    ScriptClass<plat::media::MediaPlaybackList>(registry, "Windows.Media.Playback.MediaPlaybackList");
    // The event is bound as a pair of add and remove methods; both are needed for script to be
    // able to unsubscribe again.
    ScriptClass<VideoMediaStream>(registry, ns + "VideoMediaStream")
        .Factory(&VideoMediaStream::CreateVideoMediaStream)
        .Implements<CommonComponent::ISubscribable>()
        .Event("ItemFailed", &VideoMediaStream::add_ItemFailed, &VideoMediaStream::remove_ItemFailed)
        .Method("GetPlaylist", &VideoMediaStream::GetPlaylist);
    // Methods are bound by address, and the address of an overloaded method is ambiguous, so
    // adding an overload to one listed here breaks its binding. Variants such as LaunchFile and
    // LaunchFileWithOptions have separate names.
    ScriptClass<DiskUtils>(registry, "LinkdeckPwa.DiskUtils")
        .DefaultConstructor()
        .Method("GetStorageFileThumbnailWrapper", &DiskUtils::GetStorageFileThumbnailWrapper)
        .Method("GetStorageFileThumbnailWithLength", &DiskUtils::GetStorageFileThumbnailWithLength)
        .Method("FetchIMediaSource", &DiskUtils::FetchIMediaSource)
        .Method("LaunchFile", &DiskUtils::LaunchFile)
        .Method("LaunchFileWithOptions", &DiskUtils::LaunchFileWithOptions)
        .Method("OpenContainingFolder", &DiskUtils::OpenContainingFolder)
        .Method("LaunchFolder", &DiskUtils::LaunchFolder)
        .Method("GetFileContent", &DiskUtils::GetFileContent)
        .Method("GetStorageFile", &DiskUtils::GetStorageFile)
        .Method("GetStorageFolder", &DiskUtils::GetStorageFolder)
        .Method("StorageFileExists", &DiskUtils::StorageFileExists)
        .Method("DeleteStorageFile", &DiskUtils::DeleteStorageFile)
        .Method("CopyToFolder", &DiskUtils::CopyToFolder)
        .Method("CopyAndReplaceAsync", &DiskUtils::CopyAndReplaceAsync)
        .Method("MoveAndReplaceAsync", &DiskUtils::MoveAndReplaceAsync)
        .Method("CopyFilesToFolder", &DiskUtils::CopyFilesToFolder)
        .Method("RenameStorageFile", &DiskUtils::RenameStorageFile)
        .Method("CreateFolder", &DiskUtils::CreateFolder)
        .Method("CopyStorageFolder", &DiskUtils::CopyStorageFolder)
        .Method("GetKnownFolder", &DiskUtils::GetKnownFolder)
        .Method("SaveToUserSelectedFolder", &DiskUtils::SaveToUserSelectedFolder)
        .Method("SaveMultipleFilesToUserSelectedFolder", &DiskUtils::SaveMultipleFilesToUserSelectedFolder)
        .Method("SaveUnreadyFileToUserSelectedFolder", &DiskUtils::SaveUnreadyFileToUserSelectedFolder)
        .Method("CopyImageFile", &DiskUtils::CopyImageFile)
        .Method("CopyStorageFiles", &DiskUtils::CopyStorageFiles)
        .Method("GetAvailableFreeSpace", &DiskUtils::GetAvailableFreeSpace);
    // Opaque: script only hands a property set on to the settings store.
    ScriptClass<plat::appmodel::IPropertySet>(registry, "Windows.Foundation.Collections.IPropertySet");
    // Script creates this through the named static function, whose parameters decide what script
    // must pass; a change to them is a change for script too.
    ScriptClass<UserSelectedDownloadsFolderPathProvider>(registry, ns + "UserSelectedDownloadsFolderPathProvider")
        .Factory(&UserSelectedDownloadsFolderPathProvider::CreateUserSelectedDownloadsFolderPathProvider)
        .Method("GetPath", &UserSelectedDownloadsFolderPathProvider::GetPath)
        .Method("SetPath", &UserSelectedDownloadsFolderPathProvider::SetPath)
        .Method("GetLocalStorageKey", &UserSelectedDownloadsFolderPathProvider::GetLocalStorageKey);
    // The member names match those of the browser's Storage interface apart from capitals, but its
    // length has no counterpart here.
    ScriptClass<PersistentSettingsStorage>(registry, ns + "PersistentSettingsStorage")
        .Factory(&PersistentSettingsStorage::CreatePersistentSettingsStorage)
        .Method("GetItem", &PersistentSettingsStorage::GetItem)
        .Method("SetItem", &PersistentSettingsStorage::SetItem)
        .Method("RemoveItem", &PersistentSettingsStorage::RemoveItem)
        .Method("Key", &PersistentSettingsStorage::Key)
        .Method("Clear", &PersistentSettingsStorage::Clear);
    // The only class here whose properties are given a setter as well as a getter, so script can
    // construct an empty object and fill it in. Dropping the second argument would make a property
    // read-only.
    ScriptClass<FileProperties>(registry, ns + "FileProperties")
        .DefaultConstructor()
        .Property("Type", &FileProperties::Type, &FileProperties::SetType)
        .Property("Size", &FileProperties::Size, &FileProperties::SetSize)
        .Property("Name", &FileProperties::Name, &FileProperties::SetName)
        .Property("Path", &FileProperties::Path, &FileProperties::SetPath);
    // Only a static method is bound and no way to construct, so script calls it on the class
    // itself.
    ScriptClass<Utils>(registry, ns + "Utils").StaticMethod("GetStorageFolderFromString", &Utils::GetStorageFolderFromString);
    // Only the two complete operations are offered; the single steps behind them rely on checks
    // these two make first. The collision option crosses over as an integer, and a value out of
    // range is refused there.
    ScriptClass<FilesZipper>(registry, ns + "FilesZipper")
        .DefaultConstructor()
        .Method("CreateTempZipFromFiles", &FilesZipper::CreateTempZipFromFiles)
        .Method("CreateTempZipFromFolder", &FilesZipper::CreateTempZipFromFolder);
    // LaunchFolder is also a method of DiskUtils. The two are bound to different native members,
    // so a changed signature has to be considered for each class separately.
    ScriptClass<DiskIoOperations>(registry, "LinkdeckPwa.DiskIoOperations")
        .Factory(&DiskIoOperations::CreateDiskIoOperations)
        .Method("GetFolder", &DiskIoOperations::GetFolder)
        .Method("GetFile", &DiskIoOperations::GetFile)
        .Method("LaunchFolder", &DiskIoOperations::LaunchFolder)
        .Method("GetFileThumbnailWrapper", &DiskIoOperations::GetFileThumbnailWrapper)
        .Method("Move", &DiskIoOperations::Move)
        .Method("MoveToTargetFolder", &DiskIoOperations::MoveToTargetFolder)
        .Method("Mkdir", &DiskIoOperations::Mkdir)
        .Method("Rmdir", &DiskIoOperations::Rmdir)
        .Method("Exists", &DiskIoOperations::Exists)
        .Method("ListStorageFiles", &DiskIoOperations::ListStorageFiles)
        .Method("Open", &DiskIoOperations::Open)
        .Method("GetFoldersSize", &DiskIoOperations::GetFoldersSize)
        .Method("DeleteAllFiles", &DiskIoOperations::DeleteAllFiles);
    // Not the same as the Factory binding above: this is a class of its own, which script
    // constructs without arguments before calling its one method.
    ScriptClass<DiskIoOperationsFactory>(registry, "LinkdeckPwa.DiskIoOperationsFactory")
        .DefaultConstructor()
        .Method("CreateDiskOperations", &DiskIoOperationsFactory::CreateDiskOperations);
    // GetListSize and GetMaxItemsAllowed are bound as methods, so script has to call them, unlike
    // the Size property of ReadFromDiskResult.
    ScriptClass<FilesFutureAccessListManager>(registry, ns + "FilesFutureAccessListManager")
        .DefaultConstructor()
        .Method("ContainsItem", &FilesFutureAccessListManager::ContainsItem)
        .Method("GetStorageFile", &FilesFutureAccessListManager::GetStorageFile)
        .Method("GetStorageFolder", &FilesFutureAccessListManager::GetStorageFolder)
        .Method("AddFolder", &FilesFutureAccessListManager::AddFolder)
        .Method("AddFile", &FilesFutureAccessListManager::AddFile)
        .Method("RemoveItem", &FilesFutureAccessListManager::RemoveItem)
        .Method("GetTokens", &FilesFutureAccessListManager::GetTokens)
        .Method("GetListSize", &FilesFutureAccessListManager::GetListSize)
        .Method("GetMaxItemsAllowed", &FilesFutureAccessListManager::GetMaxItemsAllowed);
    ScriptClass<ContainerFilePicker>(registry, ns + "ContainerFilePicker")
        .DefaultConstructor()
        .Method("PickFiles", &ContainerFilePicker::PickFiles)
        .Method("PickFolder", &ContainerFilePicker::PickFolder);
    // The list it delivers holds StorageItemWrapper objects, so what script can do with each file
    // is set by that class's registration above.
    ScriptClass<LocalCacheFilesProvider>(registry, ns + "LocalCacheFilesProvider")
        .DefaultConstructor()
        .Method("GetLocalCacheFiles", &LocalCacheFilesProvider::GetLocalCacheFiles);
    // Script gets only the constructor without arguments, which makes its own access manager; the
    // one that accepts a manager stays native. Construction also captures the sync context that
    // RedeemTokenForStorageFile later switches to, so where script creates the object matters.
    ScriptClass<ShareStorageAccessWrapper>(registry, ns + "ShareStorageAccessWrapper")
        .DefaultConstructor()
        .Method("RedeemTokenForStorageFile", &ShareStorageAccessWrapper::RedeemTokenForStorageFile)
        .Method("GetFileTokenForExternalShare", &ShareStorageAccessWrapper::GetFileTokenForExternalShare)
        .Method("RemoveFileToken", &ShareStorageAccessWrapper::RemoveFileToken);
    // HasRestrictedPermissions is no cheap lookup: it creates and deletes a probe file in the
    // folder. DeleteStorageFolder reports failure by an exception, not by returning false.
    ScriptClass<StorageFolderWrapper>(registry, ns + "StorageFolderWrapper")
        .Factory(&StorageFolderWrapper::CreateStorageFolderWrapper)
        .Property("Folder", &StorageFolderWrapper::Folder)
        .Property("Name", &StorageFolderWrapper::Name)
        .Property("Path", &StorageFolderWrapper::Path)
        .Method("HasRestrictedPermissions", &StorageFolderWrapper::HasRestrictedPermissions)
        .Method("DeleteStorageFolder", &StorageFolderWrapper::DeleteStorageFolder);
}

}  // namespace LinkdeckPwa
