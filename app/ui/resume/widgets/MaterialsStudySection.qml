import QtQuick
import Kestrova

// The study section of narrow windows: the question bank, which opens on the web.
Column {
    id: root
    objectName: "materials-study-section"
    signal questionBankClicked()
    spacing: 8

    Text {
        objectName: "materialsSectionTitle"
        text: qsTr("Study")
        font.family: AppTheme.sansFamily
        font.pixelSize: Math.round(20 * AppTheme.fontScale)
        font.weight: Font.Bold
        color: AppTheme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    MaterialsListRow {
        objectName: "materials-question-bank"
        width: root.width
        iconName: "book"
        title: qsTr("Interview question bank")
        subtitle: qsTr("Real interview questions by company, role and topic")
        onClicked: root.questionBankClicked()
        AppIcon {
            width: 20
            height: 20
            name: "north_east"
            color: AppTheme.mutedText
        }
    }
}
