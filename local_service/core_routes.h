#pragma once

#include "local_service.h"

// Endpoints for the shared client plumbing: every envelope case (cut short, oversized and
// stalled ones included), event streams that split and misbehave on demand, WebSockets that record their handshake or never finish it, and
// the analytics collector.
void registerCoreRoutes(LocalService &service);

// What the core routes saw and how they behave, for tests.
struct CoreRoutesState {
    enum class AnalyticsMode { Accept, Fail, Stall };
    AnalyticsMode analyticsMode = AnalyticsMode::Accept;
    QList<LocalService::Request> webSocketHandshakes;
    QList<LocalService::Request> analyticsEvents;
    // A loopback port that accepts TCP connections and never answers: a handshake that
    // never completes.
    quint16 silentPort = 0;
    // Event-stream cases ("hold", "stall", "long-line") whose connection the client closed, in order.
    QStringList streamsClosedByClient;
    // Envelope cases that never end on their own ("huge", "head-then-hold") whose connection
    // the client closed, in order.
    QStringList envelopesClosedByClient;
    // Answers of the envelope case "held", for a test to give when it likes.
    QList<LocalService::Responder> heldEnvelopes;
};
CoreRoutesState &coreRoutesState(LocalService &service);
