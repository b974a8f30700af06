/*
 * Sets up a relay view model whose time, sound, screenshots and network addresses the test
 * controls, while the relay server itself is real. Rig creates the server, audio source and
 * screenshots, hands them to the service, and then parents them to it so that they go when it
 * goes. The service in turn goes to the view model, which leaves Rig holding only weak pointers to
 * them.
 */
#pragma once

#include "application/pc_relay/desktop_pc_relay_service.h"
#include "fake_clock.h"
#include "platform/audio/fake_desktop_audio_capture_client.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "ui/relay/view_models/pc_relay_view_model.h"

#include <QPointer>

#include <memory>
#include <optional>

// A relay view model over a real loopback server, a fake capture and scripted screenshots.
namespace pcrelaytest {

const PcRelayBindCandidate kLoopbackCandidate{QStringLiteral("lo-test"), QHostAddress(QStringLiteral("127.0.0.1"))};

class ScriptedScreenshots : public DesktopScreenshotClient {
public:
    bool granted = true;
    // While set, permission calls throw this very exception; a capture only checks that it is set
    // and throws its own denied error.
    std::optional<PlatformException> failure;
    QCoro::Task<DesktopScreenshotPermissionStatus> checkPermissions() override { co_return answer(); }
    QCoro::Task<DesktopScreenshotPermissionStatus> requestPermissions() override { co_return answer(); }
    QCoro::Task<std::optional<QString>> capturePrimaryDisplay() override
    {
        if (failure)
            throw DesktopScreenshotException(QStringLiteral("screen_capture_permission_denied"), QStringLiteral("denied"));
        co_return QStringLiteral("data:image/png;base64,AAAA");
    }

private:
    DesktopScreenshotPermissionStatus answer() const
    {
        if (failure)
            throw *failure;
        return {granted};
    }
};

// The service and everything under it, owned by the service so the view model takes it whole.
struct Rig {
    // Declared before viewModel and so destroyed after it, because the objects below it keep raw
    // pointers to both fakes.
    FakeClock clock;
    FakeDesktopAudioCaptureClient capture;
    QPointer<ScriptedScreenshots> screenshots;
    QPointer<DesktopPcRelayService> service;
    QPointer<PcRelayServer> server;
    QList<PcRelayBindCandidate> candidates{kLoopbackCandidate};
    std::unique_ptr<PcRelayViewModel> viewModel;

    Rig(PcRelayPurpose purpose, bool preselect = false)
    {
        auto *relayServer = new PcRelayServer(&clock);
        auto *audio = new MacDesktopAudioSource(&capture);
        screenshots = new ScriptedScreenshots();
        service = new DesktopPcRelayService(relayServer, audio, screenshots, &clock);
        relayServer->setParent(service);
        audio->setParent(service);
        screenshots->setParent(service);
        server = relayServer;
        // Reads the list through this on each call, so a list replaced later still counts, and the
        // rig must stay at its address.
        service->setBindCandidateSource([this] { return candidates; });
        viewModel = std::make_unique<PcRelayViewModel>(service, &capture, &clock, purpose, preselect);
    }
};

} // namespace pcrelaytest
