import QtQuick

// The landing page's fixed content: the feature rows, the testimonials and the figures.
QtObject {
    readonly property ListModel features: ListModel {
        ListElement { number: "01"; title: qsTr("AI Interview Copilot"); line: qsTr("Real-time insights, tailored advice, instant feedback") }
        ListElement { number: "02"; title: qsTr("Resume Builder"); line: qsTr("Create and manage multiple resumes, support PDF/DOCX import") }
    }
    readonly property ListModel testimonials: ListModel {
        ListElement {
            role: qsTr("Mobile App Developer - Apple"); pay: qsTr("24K/mo"); avatar: "image://asset/avatars/frontend.svg"
            quote: qsTr("Couldn't be bothered hooking up a laptop for the video round—just propped my phone in auto mode, glanced at the keywords and picked it right up. Smooth the whole way through.")
        }
        ListElement {
            role: qsTr("Backend Engineer - TikTok"); pay: qsTr("35K/mo"); avatar: "image://asset/avatars/java.svg"
            quote: qsTr("The system-design rounds really grilled me. It doesn't answer for you—it just flags which trade-offs are easy to miss, and you carry the thread yourself. The direction was always on point.")
        }
    }
    // Only the compact view has room for the third: the wide view does not make it at all
    // (a hidden text still costs the glyph caches).
    readonly property ListModel moreTestimonials: ListModel {
        ListElement {
            role: qsTr("Product Manager - Amazon"); pay: qsTr("20K/mo"); avatar: "image://asset/avatars/pm.svg"
            quote: qsTr("I was unsure going into the PM loop. When they dug into methodology and how I'd break down requirements, it slipped me a thread in real time and I framed it around projects I'd actually shipped. Once it flowed, I felt steady.")
        }
    }
    readonly property ListModel figures: ListModel {
        ListElement { figure: "30K+"; caption: qsTr("Offers") }
        ListElement { figure: "95%"; caption: qsTr("Satisfaction rate") }
        ListElement { figure: "20+"; caption: qsTr("Languages") }
    }
    readonly property ListModel platforms: ListModel {
        ListElement { name: "DingTalk"; logo: "image://asset/platforms/dingtalk.png" }
        ListElement { name: "Tencent Meeting"; logo: "image://asset/platforms/tencent-meeting.png" }
        ListElement { name: "Feishu"; logo: "image://asset/platforms/feishu.png" }
        ListElement { name: "Zoom"; logo: "image://asset/platforms/zoom.png" }
        ListElement { name: "Teams"; logo: "image://asset/platforms/teams.png" }
        ListElement { name: "Google Meet"; logo: "image://asset/platforms/google-meet.png" }
    }
}
