import QtQuick
import QtQuick.Controls.Material
import Kestrova

// The floating panel's content app; transparent so the panel shows on a clear background.
Item {
    id: root
    objectName: "overlayRoot"
    required property OverlayContentViewModel viewModel

    Material.theme: Material.Dark

    OverlayCard {
        anchors.fill: parent
        anchors.margins: 16
        viewModel: root.viewModel
    }

    Connections {
        target: root.viewModel
        function onFrameRequested() {
            // Drawn now, even when the panel is neither key nor visible.
            if (root.Window.window)
                root.Window.window.update()
        }
    }
}
