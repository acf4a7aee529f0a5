/*
 * Implements the contact proxy: the core holds the contact's fields, while the decoded bitmap
 * lives in the proxy under its lock. Loading copies the picture bytes out of the core, picks a
 * decoder from their signature, decodes on the thread pool and stores the result through the
 * BitmapImage setter.
 */
#include "CoreSwigUwp/contacts_model/Contact.h"

#include <array>
#include <vector>

#include "Accessors.h"
#include "plat/TaskCombinators.h"

namespace Brindlewave::Swig::contacts_model {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47,
                                                       0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

Contact::Contact() : OwnedProxy(contacts_modelPINVOKE::Invoke<rows::new_Contact__SWIG_0>(), true) {}

Contact::Contact(const Contact* contact)
    : OwnedProxy(contacts_modelPINVOKE::Call<rows::new_Contact__SWIG_1>(ProxyBase::getCPtr(contact)),
                 true) {
    // The base already holds the new handle here, so if the check throws, the base is still
    // destroyed.
    contacts_modelPINVOKE::CheckAfter<rows::new_Contact__SWIG_1>();
}

bool Contact::IsImagePng() const {
    const auto bytes = imageData();
    // The length test comes first, so that the loop's indexes 0 to 7 lie within the picture.
    if (bytes == nullptr || bytes->Count() <= static_cast<std::int32_t>(kPngSignature.size())) {
        return false;
    }
    for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
        if (imageData()->get(static_cast<std::int32_t>(i)) != kPngSignature[i]) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<const plat::imaging::Bitmap> Contact::BitmapImage() const {
    std::lock_guard lock(Mutex());
    return bitmapImage_;
}

void Contact::BitmapImage(std::shared_ptr<const plat::imaging::Bitmap> bitmap) {
    std::lock_guard lock(Mutex());
    bitmapImage_ = std::move(bitmap);
}

plat::Task<void> Contact::LoadBitmapImage() {
    const auto bytes = imageData();
    if (bytes == nullptr || bytes->Count() == 0) {
        BitmapImage(nullptr);
        co_return;
    }
    // The lock covers this read alone, not the whole load: two overlapping loads can both find
    // none and both decode, and the later store stays.
    if (BitmapImage() != nullptr) {
        co_return;
    }
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(bytes->Count()));
    bytes->CopyTo(copy);
    // Settled before the work leaves this thread, so the pool works on its own copy and never
    // reads the core's contact.
    const bool png = IsImagePng();
    // Decoding may take a while on a large picture: never on the caller's (the UI) thread.
    auto decode = [copy = std::move(copy), png] {
        return png ? plat::imaging::DecodePngBitmap(copy) : plat::imaging::DecodeJpegBitmap(copy);
    };
    auto decoding = plat::Run(std::move(decode));
    // A decoding failure is rethrown here, which skips the store below.
    auto bitmap = co_await decoding;
    BitmapImage(std::move(bitmap));
}

bool Contact::isValid() const {
    return contacts_modelPINVOKE::InvokeBool<rows::Contact_isValid>(CPtr());
}

#define SMS_FIELD(kind, name) CONTACTS_DEFINE_##kind(Contact, Contact, name)
#include "corepwa/contact_fields.def"

}  // namespace Brindlewave::Swig::contacts_model
