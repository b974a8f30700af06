#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The live interview endpoints: the session socket (main path and edge node), edge prepare,
// languages, model tiers, edge nodes, hotwords.
void registerInterviewRoutes(LocalService &service);

// What the interview routes saw and how they behave, for tests.
struct InterviewRoutesState {
    // One message the session socket received, in arrival order.
    struct ReceivedFrame {
        enum class Kind { Text, Framed, BarePcm };
        Kind kind = Kind::Text;
        QByteArray bytes;      // the whole message
        int source = 0;        // framed only: the header's source byte
        int format = 0;        // framed only: the header's format byte
        quint32 sequence = 0;  // framed only
        QString path;          // the socket's path: main or edge
    };
    QList<LocalService::Request> sessionHandshakes; // main and edge, in order
    QList<ReceivedFrame> receivedFrames;
    // Sent, in order, in answer to the first text frame a session socket receives.
    QList<QByteArray> script;
    int openSessionSockets = 0;

    enum class EdgePrepareMode { Ready, MissingCredentials, RemoteAddressInClear, LanguageRejected, Refused };
    EdgePrepareMode edgePrepareMode = EdgePrepareMode::Ready;
    QString edgeRejectionReason = QStringLiteral("unsupported_translation_pair");
    QString edgeSessionToken = QStringLiteral("edge-session-token-7");

    enum class LanguagesMode { Normal, ContractViolation, WrongNode, NotFound, ServerError, BusinessError, Forbidden, Hold };
    LanguagesMode languagesMode = LanguagesMode::Normal;
    int languagesServed = 0; // the revision of the next catalog is "r" + (languagesServed + 1)
    // Answers held back in Hold mode; releaseLanguages(i) sends the i-th.
    struct Held {
        LocalService::Responder responder;
        QByteArray body;
    };
    QList<Held> heldLanguages;
    void releaseLanguages(int index);

    bool brokenModelTiers = false;
    QStringList hotwords{QStringLiteral("Kubernetes"), QStringLiteral("gRPC")};
};
InterviewRoutesState &interviewRoutesState(LocalService &service);

// The frames the session socket answers with unless a test sets its own script.
QList<QByteArray> defaultInterviewSessionScript();
