#pragma once

// One phonebook contact of the core, held under shared ownership: the proxy's handle is one
// counted reference of its own, so a contact read out of a vector outlives the vector. Every
// accessor checks for a failure the core raised during its call. Narrow texts: `imageType`,
// `mainNumber`, `handle` and the keys of `numbers`; the other texts are wide.
//
// The decoded picture (BitmapImage) is the program's own, kept by this proxy only: another
// proxy of the same contact, and a copy, start without one. It is read and written under the
// proxy's lock, so loads that overlap never race on it.

#include <memory>
#include <optional>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/contacts_model/ModelAccessors.h"
#include "CoreSwigUwp/contacts_model/SWIGTYPE_p_boost__shared_ptrT_Json__Value_t.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"
#include "plat/Task.h"
#include "plat/imaging/Bitmap.h"

namespace Brindlewave::Swig::contacts_model {

class Contact : public OwnedProxy<contacts_modelPINVOKE, rows::delete_Contact> {
public:
    // A new contact with empty fields, owned. Unchecked.
    Contact();
    // A new contact copied from `contact` (none passes null), owned; its picture starts none.
    explicit Contact(const Contact* contact);
    Contact(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    Contact(Contact&&) = delete;
    Contact& operator=(Contact&&) = delete;

    // Whether the picture starts with the PNG signature: false for 8 bytes or fewer; reads
    // bytes 0 to 7 in order, each through a new view, and stops at the first that differs.
    [[nodiscard]] bool IsImagePng() const;

    [[nodiscard]] std::shared_ptr<const plat::imaging::Bitmap> BitmapImage() const;
    void BitmapImage(std::shared_ptr<const plat::imaging::Bitmap> bitmap);

    // Decodes the picture into BitmapImage. No picture or 0 bytes: BitmapImage becomes none.
    // A bitmap already held: done at once, even if the bytes changed since. Otherwise the
    // bytes are copied on the calling thread and decoded on the thread pool (PNG when
    // IsImagePng, else JPEG; nothing else is tried); the task resumes on the caller's context
    // and sets BitmapImage. A failure (plat::FormatException for what the decoder cannot
    // read or a picture over 4096 pixels a side) faults the task and leaves BitmapImage as
    // it was. The proxy must outlive the task.
    [[nodiscard]] plat::Task<void> LoadBitmapImage();

    // The core's validity test: a contact with a handle or a name.
    [[nodiscard]] bool isValid() const;

#define SMS_FIELD(kind, name) CONTACTS_DECLARE_##kind(name)
#include "corepwa/contact_fields.def"

private:
    std::shared_ptr<const plat::imaging::Bitmap> bitmapImage_;
};

}  // namespace Brindlewave::Swig::contacts_model
