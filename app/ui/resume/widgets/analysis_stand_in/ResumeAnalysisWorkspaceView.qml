import QtQuick
import QtQuick.Layouts
import Kestrova

// Until resume analysis arrives: the analysis tab says there is no report yet and offers
// the interview.
Item {
    id: root
    required property ResumeAnalysisTabStandIn viewModel
    property bool compact: false
    property bool starting: false
    signal startInterviewRequested()

    objectName: "resumeAnalysisWorkspace"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        spacing: 14
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Not analyzed")
            font: AppTheme.font(18, 700)
            color: AppTheme.ink
        }
        AppButton {
            Layout.alignment: Qt.AlignHCenter
            label: qsTr("Interview with this resume")
            iconName: "play"
            loading: root.starting
            onClicked: root.startInterviewRequested()
        }
    }
}
