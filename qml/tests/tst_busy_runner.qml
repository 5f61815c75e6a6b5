import QtQuick
import QtTest

// The busy runner and the window's notice on their own, with a stand-in for the open card:
// one operation at a time, the minimum busy time, the card closed after a success and kept open
// after a failure, whose reason the notice tells unless the work told its own.
TestCase {
    id: testCase
    name: "BusyRunner"
    when: windowShown

    property Component noticeComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/shell/NoticeBanner.qml")
    property Component runnerComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/shell/BusyRunner.qml")
    property Component windowComponent: Component {
        QtObject {
            property int closedCards: 0
            function closeRibbonOverlay() { closedCards += 1 }
        }
    }

    property var window: null
    property var notice: null
    property var runner: null

    function init() {
        verify(noticeComponent.status === Component.Ready, noticeComponent.errorString())
        verify(runnerComponent.status === Component.Ready, runnerComponent.errorString())
        window = createTemporaryObject(windowComponent, testCase)
        notice = createTemporaryObject(noticeComponent, testCase, { width: 600, height: 200 })
        runner = createTemporaryObject(runnerComponent, testCase, { notice: notice })
        verify(runner !== null)
        runner.closeCardRequested.connect(window.closeRibbonOverlay)
    }

    // The card closes from a queued call; one queued after it runs after it.
    function waitForQueuedCalls() {
        let ran = false
        Qt.callLater(function () { ran = true })
        tryVerify(function () { return ran }, 20000)
    }

    function test_one_operation_at_a_time() {
        let runs = []
        // a minimum longer than a loaded machine takes from the run to the look at it
        runner.request("Torsión", function () { runs.push("first") }, 1500)
        // the request only arms the work: the badge is drawn before it runs
        compare(runner.operationBusy, true)
        compare(runner.operationBusyLabel, "Torsión")
        compare(runs, [])
        runner.request("Bisel", function () { runs.push("second") }, 0)
        compare(runner.operationBusyLabel, "Torsión")
        tryVerify(function () { return runs.length === 1 }, 5000)
        // done, but busy for the minimum time counted from the request
        compare(runner.operationBusy, true)
        const started = runner.operationBusyStartedAtMs
        tryCompare(runner, "operationBusy", false, 10000)
        verify(Date.now() - started >= 1500)
        compare(runs, ["first"])
        compare(runner.operationBusyLabel, "")
        compare(runner.operationBusyMinVisibleMs, 220)
        tryCompare(window, "closedCards", 1)
        // the second was told, not dropped without a word
        compare(notice.noticeSerial, 1)
        compare(notice.worksheetNotice, appController.trf("notice.operation_failed", ["Bisel", appController.tr("error.engine_busy")]))
    }

    // What is asked for during a run is told, named as it was asked, in the notice; the run's own
    // operation asked again (a second click on its button) goes quietly.
    function test_a_request_during_a_run_is_told_data() {
        return [
            { tag: "another operation", first: "Grabación del proyecto", second: "Torsión", told: "Torsión" },
            { tag: "named by its key", first: { key: "busy.saving" }, second: { key: "busy.goto_floor", args: [3] },
              told: "Ir al paso 3" },
            { tag: "the same one again", first: "Torsión", second: "Torsión", told: "" },
            { tag: "the same key again", first: { key: "panel.twist" }, second: { key: "panel.twist" }, told: "" }
        ]
    }
    function test_a_request_during_a_run_is_told(row) {
        let runs = 0
        runner.request(row.first, function () { runs += 1 }, 600000)
        tryCompare(runner.busyOperationHideTimer, "running", true, 5000)
        runner.request(row.second, function () { runs += 10 })
        compare(notice.worksheetNotice, row.told === "" ? ""
                : appController.trf("notice.operation_failed", [row.told, appController.tr("error.engine_busy")]))
        runner.finish()
        compare(runs, 1)
    }

    // A label asked for by its key names the run in the language shown, also after a switch.
    function test_the_label_follows_a_change_of_language() {
        runner.request({ key: "busy.saving" }, function () {}, 600000)
        compare(runner.operationBusyLabel, "Grabación del proyecto")
        appController.language = "en"
        compare(runner.operationBusyLabel, "Project save")
        appController.language = "es"
        compare(runner.operationBusyLabel, "Grabación del proyecto")
        tryCompare(runner.busyOperationHideTimer, "running", true, 5000)
        runner.finish()
        compare(runner.operationBusyLabel, "")
    }

    function test_minimum_time_data() {
        return [
            { tag: "zero", given: 0, used: 0 },
            { tag: "rounded", given: 12.6, used: 13 },
            { tag: "negative", given: -5, used: 0 },
            { tag: "missing", given: undefined, used: 220 },
            { tag: "blank text", given: "  ", used: 220 },
            { tag: "not a number", given: "x", used: 220 }
        ]
    }
    // Read once at the request, held while the work runs, the default again afterwards.
    function test_minimum_time(row) {
        let seen = -1
        runner.request("Rehacer", function () { seen = runner.operationBusyMinVisibleMs }, row.given)
        compare(runner.operationBusyMinVisibleMs, row.used)
        tryCompare(runner, "operationBusy", false, 2000)
        compare(seen, row.used)
        compare(runner.operationBusyMinVisibleMs, 220)
    }

    function test_outcome_data() {
        return [
            { tag: "success", result: true, cardsClosed: 1, notice: "" },
            { tag: "no result", result: undefined, cardsClosed: 1, notice: "" },
            { tag: "failure", result: false, cardsClosed: 0, notice: "operation failed" },
            { tag: "failure told by the work", result: false, own: "no cabe el núcleo", cardsClosed: 0,
              notice: "no cabe el núcleo" },
            { tag: "work that throws", throws: true, cardsClosed: 1, notice: "" }
        ]
    }
    function test_outcome(row) {
        if (row.throws)
            ignoreWarning(new RegExp("roto"))
        // what follows the run sees it over and its card closed, whatever the outcome
        let followed = null
        runner.request("Arena", function () {
            if (row.own)
                notice.showFailure(row.own)
            if (row.throws)
                throw new Error("roto")
            return row.result
        }, 0, function () { followed = { busy: runner.operationBusy, cardsClosed: window.closedCards } })
        tryCompare(runner, "operationBusy", false, 2000)
        waitForQueuedCalls()
        compare(window.closedCards, row.cardsClosed)
        verify(followed !== null, "what follows the run did not run")
        compare(followed.busy, false)
        compare(followed.cardsClosed, row.cardsClosed)
        // the host's words for the failure, or its unknown reason
        const told = row.notice === "operation failed"
                ? appController.trf("notice.operation_failed", ["Arena", notice.failureReason()]) : row.notice
        compare(notice.worksheetNotice, told)
        compare(notice.worksheetNoticeVisible, row.notice !== "")
        compare(notice.noticeSerial, row.notice === "" ? 0 : 1)
        // a failure's reason stays up longer than a plain notice
        if (row.notice !== "")
            compare(notice.timer.interval, notice.failureMs)
    }

    function test_notice_replaces_and_hides() {
        notice.show("guardado", 80)
        compare(notice.worksheetNotice, "guardado")
        compare(notice.worksheetNoticeVisible, true)
        notice.show("otro", 80)
        compare(notice.worksheetNotice, "otro")
        compare(notice.noticeSerial, 2)
        compare(findChild(notice, "worksheetNoticeText").text, "otro")
        tryCompare(notice, "worksheetNoticeVisible", false, 1000)
        notice.show("por defecto", 0)
        compare(notice.timer.interval, notice.shortMs)
    }
}
