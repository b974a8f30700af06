import QtQuick
import Kestrova

// What the live screen knows of each of the four session views.
Rectangle {
    required property MockInterviewLiveViewModel viewModel
    // The transcript sheet, which the screen owns (the ended page opens it too).
    signal transcriptRequested()
}
