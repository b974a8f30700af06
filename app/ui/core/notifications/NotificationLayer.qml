import QtQuick
import Kestrova

// Toasts and top cards above every page.
Item {
    id: root
    property FlashNotificationManager manager: null
    anchors.fill: parent
    z: 1000

    // This layer is where the manager shows what it is asked to show.
    onManagerChanged: if (root.manager) root.manager.registerHost(root)
    Component.onCompleted: if (root.manager) root.manager.registerHost(root)

    ToastHost {
        model: root.manager ? root.manager.toasts : null
    }

    Component {
        id: cardComponent
        TopNotificationCard {}
    }

    Connections {
        target: root.manager
        function onCardRequested(card: TopCard) {
            cardComponent.createObject(root, { card: card })
        }
    }
}
