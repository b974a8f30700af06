pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// What the import read of the resume, while its analysis runs: the check line, the identity
// line (the name in bold, then the first job) and the facts.
OnboardingPaperCard {
    id: root
    objectName: "onboarding-resume-summary"
    required property OnboardingAnalysisModel model

    Row {
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "check_circle"
            color: "#2E7D32"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Finished reading your resume")
            font: AppTheme.font(15, 600)
            color: OnboardingStyle.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        id: identity
        objectName: "onboarding-resume-summary-identity"
        visible: root.model.summaryIdentityLead !== ""
        width: parent.width
        Accessible.role: Accessible.StaticText
        Accessible.name: lead.text + rest.text
        Text {
            id: lead
            width: Math.min(implicitWidth, identity.width)
            text: root.model.summaryIdentityLead
            textFormat: Text.PlainText
            font: AppTheme.font(17, 700)
            color: OnboardingStyle.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        Text {
            id: rest
            visible: root.model.summaryIdentityRest !== ""
            width: identity.width - lead.width
            text: " · " + root.model.summaryIdentityRest
            textFormat: Text.PlainText
            font: AppTheme.font(17)
            color: OnboardingStyle.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
    Flow {
        objectName: "onboarding-resume-summary-facts"
        visible: root.model.summaryFacts.length > 0
        width: parent.width
        Accessible.role: Accessible.StaticText
        Accessible.name: root.model.summaryFactsLine
        Repeater {
            model: root.model.summaryFacts
            delegate: Text {
                required property string modelData
                required property int index
                text: modelData + (index < root.model.summaryFacts.length - 1 ? " · " : "")
                textFormat: Text.PlainText
                font: AppTheme.font(14)
                color: OnboardingStyle.muted
                Accessible.ignored: true
            }
        }
    }
}
