#pragma once

// The IPC failure types. Each carries a message text and nothing else; all have the base
// library's generic result code.

#include "plat/Exception.h"

namespace Brindlewave::Ipc {

// A protocol violation (a bad status reply, a missing id).
PLAT_DECLARE_EXCEPTION(IpcException, plat::Exception, "Brindlewave.Ipc.IpcException",
                       plat::HResults::Exception,
                       "Exception of type 'Brindlewave.Ipc.IpcException' was thrown.");
// A failed accept or read on a stream server.
PLAT_DECLARE_EXCEPTION(CommunicationException, IpcException,
                       "Brindlewave.Ipc.CommunicationException", plat::HResults::Exception,
                       "Exception of type 'Brindlewave.Ipc.CommunicationException' was thrown.");
// A payload the cipher could not decrypt.
PLAT_DECLARE_EXCEPTION(DecryptionException, IpcException, "Brindlewave.Ipc.DecryptionException",
                       plat::HResults::Exception,
                       "Exception of type 'Brindlewave.Ipc.DecryptionException' was thrown.");
// A payload that could not be turned into a key-value set.
PLAT_DECLARE_EXCEPTION(DeserializationException, IpcException,
                       "Brindlewave.Ipc.DeserializationException", plat::HResults::Exception,
                       "Exception of type 'Brindlewave.Ipc.DeserializationException' was thrown.");

}  // namespace Brindlewave::Ipc
