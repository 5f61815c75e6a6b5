import QtQuick
import QtTest

// A settings write that a full disk refuses keeps the old file; the window says once, in its own
// language, that the settings cannot be saved, and a change made with room again is kept. A document
// of its own: the folder stays told for the rest of the run, at every new window.
WindowTestCase {
    name: "SettingsNotice"

    function cleanup() {
        testSupport.freeDisk()
        dropWindow()
        resetController()
    }

    function test_refused_write_is_told_once() {
        const file = testSupport.appSettingsFile()
        const folder = file.slice(0, file.lastIndexOf("/"))
        const before = testSupport.readFile(file)
        verify(before.indexOf("language=en") < 0, before)
        verify(testSupport.fillDisk(0))
        appController.language = "en"
        tryVerify(function () { return window.worksheetNoticeVisible })
        compare(window.worksheetNotice, "The settings cannot be saved in " + folder + "; the program runs with " +
                "the settings it could read, and changes made now will not be kept.")
        compare(appController.unsavedSettingsFolders, [folder])
        compare(testSupport.readFile(file), before)

        window.worksheetNoticeVisible = false
        appController.units = "imperial"
        wait(0)
        verify(!window.worksheetNoticeVisible)
        compare(testSupport.readFile(file), before)

        testSupport.freeDisk()
        appController.language = "es"
        const after = testSupport.readFile(file)
        verify(after.indexOf("language=es") >= 0 && after.indexOf("units=imperial") >= 0, after)
    }
}
