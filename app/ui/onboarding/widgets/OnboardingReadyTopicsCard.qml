pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// "This interview will focus on": a dark card with the plan's numbered topics. Filling, the
// rows share the card's height; otherwise each row has its natural height.
OnboardingDarkCard {
    id: root
    required property RowListModel topics
    property bool fill: false

    // The rows' natural heights, summed apart from their laid-out heights (each row adds
    // its own): a filling row follows the card's height, which must not follow it back.
    property real naturalRows: 0

    objectName: "onboardingReadyTopics"
    insets: 28
    implicitHeight: 2 * insets + label.implicitHeight + rows.count * column.spacing + naturalRows

    Column {
        id: column
        width: parent.width
        spacing: 12
        OnboardingCardLabel {
            id: label
            width: parent.width
            text: qsTr("This interview will focus on")
            wrapMode: Text.Wrap
        }
        Repeater {
            id: rows
            model: root.topics
            delegate: Item {
                id: row
                required property int index
                required property int number
                required property string title
                readonly property real slot: (root.height - 2 * root.insets - label.implicitHeight) / rows.count - column.spacing
                objectName: "onboardingReadyTopic"
                width: column.width
                implicitHeight: Math.max(numberText.implicitHeight, titleText.implicitHeight) + 28
                height: root.fill ? Math.max(implicitHeight, slot) : implicitHeight
                property real counted: 0
                function count(): void {
                    root.naturalRows += row.implicitHeight - row.counted
                    row.counted = row.implicitHeight
                }
                onImplicitHeightChanged: row.count()
                Component.onCompleted: row.count()
                Component.onDestruction: root.naturalRows -= row.counted
                Accessible.role: Accessible.StaticText
                Accessible.name: row.number + ". " + row.title

                Rectangle {
                    visible: row.index > 0
                    width: parent.width
                    height: 1
                    color: OnboardingStyle.paper
                    opacity: 0.12
                }
                Text {
                    id: numberText
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    text: row.number
                    textFormat: Text.PlainText
                    font: AppTheme.serifFont(32, 700)
                    color: OnboardingStyle.accent
                    Accessible.ignored: true
                }
                Text {
                    id: titleText
                    anchors.left: numberText.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(18, 700)
                    color: OnboardingStyle.paper
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
