/*
 * Serves a captcha page whose outcome a test can script, plus four plain pages with fixed titles.
 * Registration creates one CaptchaStandIn as a child of the service; the page handler reads the
 * answer from it and writes it into the HTML. The page's script then either waits for a button or
 * posts the scripted outcome as soon as the web channel is connected. Tests reach the same object
 * through captchaStandIn() to set the answer and read the page count.
 */
#include "captcha_routes.h"

#include "local_service.h"

namespace {

// The options line is where the app puts the interface language; the page shows it and
// puts it in its ticket, so a test can see that it arrived.
const char kPage[] = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
  body { font-family: sans-serif; margin: 0; padding: 16px; color: #17120E; background: #ffffff; }
  h1 { font-size: 16px; margin: 0 0 4px 0; }
  p { font-size: 12px; color: #736C64; margin: 0 0 12px 0; }
  button { display: block; width: 100%; margin: 8px 0; padding: 11px; font-size: 15px; border-radius: 8px;
           border: 1px solid #E0D9D1; background: #ffffff; color: #17120E; }
  button.pass { background: #17120E; color: #ffffff; border: none; }
</style>
<script>
const sdkOptions = {
          appId: 'local-stand-in'
};
</script>
</head>
<body>
<h1>Stand-in captcha</h1>
<p id="language"></p>
<button class="pass" id="pass" disabled>I am human</button>
<button id="fail" disabled>Fail the check</button>
<button id="cancel" disabled>Cancel</button>
<script>
const scripted = '@ANSWER@';
const language = sdkOptions.userLanguage || 'zh';
document.getElementById('language').textContent = 'Language: ' + language;
new QWebChannel(qt.webChannelTransport, function (channel) {
  const bridge = channel.objects.kestrovaCaptcha;
  function post(message) { bridge.postMessage(JSON.stringify(message)); }
  const outcomes = {
    pass: function () { post({ ret: 0, ticket: 'stand-in-ticket-' + language, randstr: 'stand-in-randstr' }); },
    fail: function () { post({ ret: 9, errorCode: 'stand_in_failure' }); },
    cancel: function () { post({ ret: 4 }); }
  };
  for (const name in outcomes) {
    const button = document.getElementById(name);
    button.disabled = false;
    button.onclick = outcomes[name];
  }
  if (outcomes[scripted])
    outcomes[scripted]();
});
</script>
</body>
</html>
)";

// The returned words must match the keys of the page's "outcomes" object. "manual" is deliberately
// no key there, so outcomes['manual'] is undefined and the page waits for a click.
const char *answerName(CaptchaStandIn::Answer answer)
{
    switch (answer) {
    case CaptchaStandIn::Answer::pass:
        return "pass";
    case CaptchaStandIn::Answer::cancel:
        return "cancel";
    case CaptchaStandIn::Answer::fail:
        return "fail";
    default:
        return "manual";
    }
}

QByteArray linkedPage(const QByteArray &title)
{
    // The title is inserted twice as markup, without escaping, so it must already be valid HTML
    // text.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title
        + "</title></head><body style=\"font-family: sans-serif; padding: 24px; color: #17120E\"><h1 style=\"font-size: "
          "20px\">"
        + title + "</h1><p>This page is served by the local stand-in of the service.</p></body></html>";
}

} // namespace

CaptchaStandIn::CaptchaStandIn(QObject *parent) : QObject(parent)
{
    // captchaStandIn() finds the object by this name; change both together.
    setObjectName(QStringLiteral("captchaStandIn"));
}

CaptchaStandIn *captchaStandIn(LocalService &service)
{
    // Gives null until registerCaptchaRoutes has run for this service.
    return service.findChild<CaptchaStandIn *>(QStringLiteral("captchaStandIn"), Qt::FindDirectChildrenOnly);
}

void registerCaptchaRoutes(LocalService &service)
{
    // The service owns the object as its parent, and the handler below keeps a bare pointer to it.
    auto *state = new CaptchaStandIn(&service);
    service.addRoute("GET", QStringLiteral("/captcha/stand-in"),
                     [state](const LocalService::Request &, const LocalService::Responder &responder) {
                         // Counts requests for the page, not solved captchas; a reload counts
                         // again.
                         state->countPage();
                         // Works on a fresh copy for each request, so the placeholder is still
                         // there next time and a changed answer takes effect on the next load.
                         QByteArray page(kPage);
                         page.replace("@ANSWER@", answerName(state->answer()));
                         LocalService::sendRaw(responder, page, "text/html; charset=utf-8");
                     });
    const QList<QPair<QString, QByteArray>> pages = {
        {QStringLiteral("/agreement"), "Terms of use"},
        {QStringLiteral("/agreement_privacy"), "Privacy policy"},
        {QStringLiteral("/forms/account-deletion"), "Account deletion request"},
        {QStringLiteral("/customer-service"), "Customer service"},
    };
    // A named copy, not a structured binding: clang 14 cannot capture those.
    for (const auto &page : pages) {
        // The handler holds its own copy because "pages" is gone once registration returns, long
        // before a request arrives.
        const QByteArray title = page.second;
        service.addRoute("GET", page.first, [title](const LocalService::Request &, const LocalService::Responder &responder) {
            LocalService::sendRaw(responder, linkedPage(title), "text/html; charset=utf-8");
        });
    }
}
