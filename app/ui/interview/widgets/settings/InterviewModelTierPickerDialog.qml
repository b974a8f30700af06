pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The answer-model tiers in catalogue order; a tap applies the tier and closes. In the
// in-session menu (fixedList) the rows sit in a list of fixed height; the home picker shows
// them all in the scrolling body.
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers
    property bool fixedList: false
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property int listHeight: InterviewPickerRules.dialogListHeight(windowHeight, 360)

    title: qsTr("Answer model")
    icon: fixedList ? "sparkle" : "speed"
    maxWidth: 560
    scrollable: !fixedList
    contentInsets: AppLayout.insets(12, 8, 12, 12)
    onFinished: (result) => {
        if (result !== undefined)
            root.pickers.selectModelTier(result)
    }

    ListView {
        objectName: "tierList"
        width: parent.width
        height: root.fixedList ? root.listHeight : contentHeight
        interactive: root.fixedList
        clip: true
        model: root.pickers.modelTierRows
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Column {
            id: tierRow
            required property string tierId
            required property string label
            required property string description
            required property bool marked
            required property int index
            width: ListView.view ? ListView.view.width : 0
            AppListDivider { visible: tierRow.index > 0; width: parent.width }
            PickerOptionRow {
                objectName: "tier-" + tierRow.tierId
                iconName: "bolt"
                width: parent.width
                title: tierRow.label
                subtitle: tierRow.description
                subtitleLines: 2
                marked: tierRow.marked
                onClicked: root.closeWith(tierRow.tierId)
            }
        }
    }
}
