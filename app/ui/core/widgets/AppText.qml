import QtQuick

// Text as written: names, titles, questions and answers from the service, the user or a file
// never turn into markup or make the app fetch an image. A screen that shows the app's own
// formatted text sets textFormat itself. What it reads out is on the accessibility bus as
// static text; a text that its control already names sets Accessible.ignored.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
