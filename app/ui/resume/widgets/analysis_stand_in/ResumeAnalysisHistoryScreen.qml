import QtQuick
import Kestrova

// Until resume analysis arrives: the history page of a resume's analyses, empty.
Rectangle {
    id: root
    required property AppRouter router
    property ResumeAnalysisViewModel viewModel: null
    objectName: "resumeAnalysisHistoryScreen"
    color: AppTheme.pageBackground
    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Analysis history")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }
    Text {
        anchors.centerIn: parent
        text: qsTr("Not analyzed")
        font: AppTheme.font(15)
        color: AppTheme.secondaryText
    }
}
