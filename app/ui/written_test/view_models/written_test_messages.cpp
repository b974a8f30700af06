/*
 * Turns relay codes and failed screenshot requests into advice the user can act on. The second
 * function reduces an exception to a code or a failure kind and leaves most of the wording to the
 * first, so one code reads the same wherever it turns up. Both end in the same general network
 * advice when nothing more exact is known. The text is translated at each call, so a string kept
 * by the caller does not follow a later language change.
 */
#include "written_test_copilot_view_model.h"

#include <QCoreApplication>


// No code and an empty code are treated alike: neither matches a case, so both reach the general
// advice at the end. Codes are compared whole and by case, so "Busy" would not match "busy".
QString writtenTestRelayErrorMessage(const std::optional<QString> &code)
{
    const QString c = code.value_or(QString());
    // The context and the English text stay literals inside each call so that Qt's translation
    // tools can collect them. The English text is also the lookup key: editing it loses its
    // translations until the catalogues are updated.
    if (c == QLatin1String("screen_capture_permission_denied"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "Allow Screen Recording for Kestrova on the computer, then restart the "
                                           "desktop relay and try again.");
    if (c == QLatin1String("desktop_screenshot_empty"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The computer did not produce a screenshot. Make sure a display is "
                                           "available, then try again.");
    if (c == QLatin1String("desktop_screenshot_no_display") || c == QLatin1String("desktop_screenshot_display_missing"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The computer cannot find an active display to capture. Connect or wake "
                                           "a display, then try again.");
    if (c == QLatin1String("desktop_screenshot_capture_failed") || c == QLatin1String("desktop_screenshot_encode_failed"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The computer could not capture or prepare the screenshot. Restart the "
                                           "desktop relay and try again.");
    if (c == QLatin1String("desktop_screenshot_timeout"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The computer timed out while capturing the screen. Try again; if it "
                                           "continues, restart the desktop relay.");
    // Two codes stand for the same state, so both must stay here; without the short one, "busy"
    // would get the network advice.
    if (c == QLatin1String("desktop_screenshot_busy") || c == QLatin1String("busy"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The computer is already capturing a screenshot. Wait a moment and try "
                                           "again.");
    if (c == QLatin1String("pc_relay_client_disconnected"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "The connection to the computer was interrupted. Reconnect and try again.");
    if (c == QLatin1String("pairing_expired"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "This pairing address has expired. Copy a new pairing address from the "
                                           "computer.");
    if (c == QLatin1String("authentication_failed"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "Pairing verification failed. Copy the latest pairing address from the "
                                           "computer and try again.");
    if (c == QLatin1String("client_already_connected"))
        return QCoreApplication::translate("WrittenTestMessages",
                                           "Another phone is already connected. Disconnect it on the computer, then "
                                           "try again.");
    return QCoreApplication::translate("WrittenTestMessages",
                                       "Make sure the phone and computer are on the same trusted local network, the "
                                       "desktop relay is running, and Kestrova is allowed through the system "
                                       "firewall. Guest networks or VPN isolation can block the connection.");
}

QString writtenTestScreenshotErrorMessage(const AppException &error)
{
    // Exceptions of another type give a null pointer here, and with neither code nor failure to go
    // by they get the general advice.
    const auto *request = dynamic_cast<const WrittenTestScreenshotRequestException *>(&error);
    if (!request)
        return writtenTestRelayErrorMessage(std::nullopt);
    // The code is more exact than the failure kind and wins: a timeout that carries
    // "desktop_screenshot_busy" gets the busy text, not the timeout one. A code that is present
    // but unknown also ends here, with the general advice.
    if (request->code)
        return writtenTestRelayErrorMessage(request->code);
    // Having no default lets the compiler warn when a new failure kind is added without a text.
    switch (request->failure) {
    case WrittenTestScreenshotRequestFailure::timeout:
        return QCoreApplication::translate("WrittenTestMessages",
                                           "No screenshot was received. Make sure the desktop relay is running and "
                                           "screen recording is allowed.");
    case WrittenTestScreenshotRequestFailure::disconnected:
        // Borrows the code's text so that a lost connection reads the same whether or not the
        // exception carried a code.
        return writtenTestRelayErrorMessage(QStringLiteral("pc_relay_client_disconnected"));
    case WrittenTestScreenshotRequestFailure::sendFailed:
        break;
    }
    return writtenTestRelayErrorMessage(std::nullopt);
}
