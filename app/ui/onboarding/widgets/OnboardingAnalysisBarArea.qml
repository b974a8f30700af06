import QtQuick
import Kestrova

// The bar of the analysis page. A change of bar (its key) cross-fades: the bar that was
// shown keeps its look while the new one fades in over it. Its height grows with the text
// scale so two lines always fit.
Item {
    id: root
    required property OnboardingAnalysisModel model
    property int liveSlot: 0
    property string liveKey

    Component.onCompleted: {
        root.liveKey = root.model.barKey
        first.keep()
        second.holding = true // not shown yet: it holds nothing
    }

    implicitHeight: Math.round(74 * AppTheme.fontScale)

    // The live bar keeps what the model says after each change, so the one that goes shows
    // what it showed before.
    Connections {
        target: root.model
        function onChanged() {
            if (root.model.barKey !== root.liveKey) {
                first.holding = root.liveSlot === 0
                second.holding = root.liveSlot === 1
                root.liveKey = root.model.barKey
                root.liveSlot = 1 - root.liveSlot
            }
            (root.liveSlot === 0 ? first : second).keep()
        }
    }
    OnboardingAnalysisBar {
        id: first
        anchors.fill: parent
        model: root.model
        live: root.liveSlot === 0
        onTriggered: root.model.barAction()
    }
    OnboardingAnalysisBar {
        id: second
        anchors.fill: parent
        model: root.model
        live: root.liveSlot === 1
        onTriggered: root.model.barAction()
    }
}
