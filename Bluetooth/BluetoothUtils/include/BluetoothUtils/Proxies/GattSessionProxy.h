#pragma once

// A GATT session behind a proxy. Dispose disposes the session; the proxy keeps it, and later
// reads and writes reach the disposed session, which answers as the platform does.

#include <memory>

#include "plat/IDisposable.h"
#include "plat/bluetooth/Gatt.h"

namespace Brindlewave::Bluetooth::Proxies {

class IGattSessionProxy : public plat::IDisposable {
public:
    [[nodiscard]] virtual std::shared_ptr<plat::bluetooth::IGattSession> Session() const = 0;
    [[nodiscard]] virtual bool CanMaintainConnection() const = 0;
    [[nodiscard]] virtual bool MaintainConnection() const = 0;
    virtual void SetMaintainConnection(bool maintain) = 0;
};

class GattSessionProxy final : public IGattSessionProxy {
public:
    explicit GattSessionProxy(std::shared_ptr<plat::bluetooth::IGattSession> session)
        : _session(std::move(session)) {}

    [[nodiscard]] std::shared_ptr<plat::bluetooth::IGattSession> Session() const override {
        return _session;
    }
    [[nodiscard]] bool CanMaintainConnection() const override {
        return _session->CanMaintainConnection();
    }
    [[nodiscard]] bool MaintainConnection() const override {
        return _session->MaintainConnection();
    }
    void SetMaintainConnection(bool maintain) override {
        _session->SetMaintainConnection(maintain);
    }
    void Dispose() override { _session->Dispose(); }

private:
    const std::shared_ptr<plat::bluetooth::IGattSession> _session;
};

}  // namespace Brindlewave::Bluetooth::Proxies
