import QtQuick

// What a host shows in place of the current report's summary card (the report loads it from
// the file the host names): it is given the impression and the first questions' texts, and
// says which question was tapped; the report opens that question's topic.
Item {
    property string impression
    property var questions: []
    signal questionTapped(int index)
}
