#pragma once

#include "local_service.h"

#include <QHttpServerResponder>
#include <QList>

// A PUT to an upload target the stand-in handed out: the upload with that ref takes the body
// and headers and counts as received when the status the test set is a success; an unknown
// ref is 404. Upload needs ref, received, body and headers.
template <typename Upload>
void answerUploadTarget(QList<Upload> &uploads, int status, const LocalService::Request &request,
                        const LocalService::Responder &responder)
{
    for (Upload &upload : uploads) {
        if (upload.ref != request.captures.value(0))
            continue;
        upload.received = status >= 200 && status < 300;
        upload.body = request.body;
        upload.headers = request.headers;
        responder->write(QByteArray(), "text/plain", QHttpServerResponder::StatusCode(status));
        return;
    }
    responder->write(QByteArray(), "text/plain", QHttpServerResponder::StatusCode::NotFound);
}
