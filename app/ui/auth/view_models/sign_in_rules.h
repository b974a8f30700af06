#pragma once

#include <QString>

// The input rules of the sign-in and account screens.

// Surrounding white space removed, the byte-order mark included (QString::trimmed keeps it).
QString trimText(const QString &text);
// The ASCII digits 0-9 of the text, in order, at most maxLength of them: what a digits-only
// field keeps of typed or pasted text.
QString keepAsciiDigits(const QString &text, int maxLength);

// 8 to 13 ASCII digits (the dial code is chosen apart).
bool isValidPhone(const QString &digits);
// Trimmed and lower-cased: the form in which an address is checked and sent.
QString normalizeEmail(const QString &text);
// The address's normalized form has a local part, "@" and a domain with at least one dot.
bool isValidEmail(const QString &text);
// Exactly six ASCII digits.
bool validateSmsCode(const QString &code);
// 8 to 128 code points (a surrogate pair counts once) and at most 512 bytes of UTF-8.
bool isValidNewPassword(const QString &password);
