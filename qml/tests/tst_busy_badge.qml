import QtQuick
import QtTest

// The busy badge beside a runner of its own: it is up, with the operation's name, exactly while the
// runner is busy.
Item {
    id: stage
    width: 400
    height: 200

    TestCase {
        id: testCase
        name: "BusyBadge"
        when: windowShown

        property Component noticeComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/shell/NoticeBanner.qml")
        property Component runnerComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/shell/BusyRunner.qml")
        property Component badgeComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/shell/BusyBadge.qml")

        function test_badge_follows_the_runner() {
            for (const c of [noticeComponent, runnerComponent, badgeComponent])
                verify(c.status === Component.Ready, c.errorString())
            const notice = createTemporaryObject(noticeComponent, stage, { width: 400, height: 200 })
            const runner = createTemporaryObject(runnerComponent, stage, { notice: notice })
            const badge = createTemporaryObject(badgeComponent, stage, { runner: runner })
            verify(badge !== null)
            verify(!badge.visible)

            runner.request("Torsión", function () {}, 150)
            verify(badge.visible)
            compare(findChild(badge, "busyLabel").text, appController.trf("busy.processing", []) + "Torsión")

            tryCompare(badge, "visible", false, 2000)
            compare(findChild(badge, "busyLabel").text, appController.trf("busy.processing", []))
            // the badge goes before the runner it reads
            badge.destroy()
            wait(0)
        }
    }
}
