pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The contents list of one analysis report, beside its OnboardingReportPanel:
//   OnboardingContents {
//       contents: resumeContents          // the tab's OnboardingContentsModel
//       entryHeight: 44                   // smaller on low windows
//       onPartTapped: (kind, index) => resumePanel.jumpTo(kind, index)
//   }
// Group labels and entries in order; the selected entry (the model's selectedKind and
// selectedIndex) has a white fill and a border and scrolls itself into view when it turns
// selected. Entries are named "onboarding-contents-" + kind + "-" + index.
ListView {
    id: root
    property OnboardingContentsModel contents: null
    property real entryHeight: 44
    signal partTapped(string kind, int index)

    objectName: "onboarding-contents"
    model: root.contents
    clip: true
    spacing: 2
    boundsBehavior: Flickable.StopAtBounds

    // Brings an entry fully into view over 320 ms, moving as little as it can.
    // ListView's contentY and contentHeight are not FINAL, so Qt 6.4 cannot compile this.
    // qmllint disable compiler
    function keepInView(entry: Item): void {
        if (!entry)
            return
        const top = entry.y - root.originY
        const bottom = top + entry.height - root.height
        const current = root.contentY - root.originY
        let target = current
        if (top < current)
            target = top
        else if (bottom > current)
            target = bottom
        else
            return
        const limit = Math.max(0, root.contentHeight - root.height)
        keep.to = Math.min(Math.max(0, target), limit) + root.originY
        keep.restart()
    }
    // qmllint enable compiler

    // After the frame, when the entry has its place.
    property Item pendingEntry: null
    Timer {
        id: keepLater
        interval: 0
        onTriggered: {
            root.keepInView(root.pendingEntry)
            root.pendingEntry = null
        }
    }

    NumberAnimation {
        id: keep
        target: root
        property: "contentY"
        duration: 320
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
    }

    delegate: Item {
        id: line
        required property int index
        required property string kind
        required property int partIndex
        required property bool isGroupLabel
        required property string title
        required property int number
        required property string trailing
        width: root.width
        height: line.isGroupLabel ? groupLabel.implicitHeight : root.entryHeight

        Text {
            id: groupLabel
            visible: line.isGroupLabel
            width: parent.width
            topPadding: line.index > 0 ? 14 : 0
            bottomPadding: 4
            leftPadding: 12
            text: line.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTheme.font(13, 600)
            color: OnboardingStyle.body
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        AbstractButton {
            id: button
            readonly property bool selected: root.contents !== null && root.contents.selectedKind === line.kind
                                             && root.contents.selectedIndex === line.partIndex
            visible: !line.isGroupLabel
            objectName: "onboarding-contents-" + line.kind + "-" + line.partIndex
            width: parent.width
            height: root.entryHeight
            padding: 0
            text: line.title
            Accessible.role: Accessible.Button
            Accessible.name: line.trailing !== "" ? line.title + ", " + line.trailing : line.title
            Accessible.selectable: true
            Accessible.selected: button.selected
            onClicked: root.partTapped(line.kind, line.partIndex)
            onSelectedChanged: {
                if (button.selected) {
                    root.pendingEntry = line
                    keepLater.restart()
                }
            }
            background: Rectangle {
                radius: 10
                color: button.selected ? "white" : button.hovered ? Qt.rgba(1, 1, 1, 0.5) : "transparent"
                border.width: button.selected ? 1 : 0
                border.color: OnboardingStyle.line
            }
            TextMetrics {
                id: trailingMetrics
                font: AppTheme.font(12)
                text: line.trailing
            }
            // No ids inside: the button defers its content item.
            contentItem: Item {
                Item {
                    x: 10
                    width: 26
                    height: parent.height
                    Text {
                        visible: line.number > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: String(line.number)
                        textFormat: Text.PlainText
                        font: AppTheme.serifFont(16, 700)
                        color: OnboardingStyle.accent
                    }
                    AppIcon {
                        visible: line.number === 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        name: "sparkle"
                        color: OnboardingStyle.accent
                    }
                }
                Text {
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    width: button.width - 40 - 12 - (line.trailing !== "" ? Math.ceil(trailingMetrics.advanceWidth) + 8 : 0)
                    text: line.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTheme.font(14, button.selected ? 700 : 400)
                    color: button.selected ? OnboardingStyle.ink : OnboardingStyle.body
                }
                Text {
                    visible: line.trailing !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.trailing
                    textFormat: Text.PlainText
                    font: AppTheme.font(12)
                    color: OnboardingStyle.muted
                }
            }
        }
    }
}
