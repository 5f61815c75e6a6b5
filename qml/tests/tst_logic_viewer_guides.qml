import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/viewer_guides.mjs" as Guides

// What the sand and bevel guides mark and the reference grid's size, without a window.
TestCase {
    name: "LogicViewerGuides"

    function compareBox(box, expected, what) {
        const keys = ["x", "y", "z", "sx", "sy", "sz"]
        for (let k = 0; k < keys.length; ++k)
            fuzzyCompare(box[keys[k]], expected[k], 0.0006, what + " " + keys[k])
    }

    function test_sand_data() {
        return [
            { tag: "X 6 Y 0", w: 40, h: 9.6, l: 200, sx: 6, sy: 0,
              boxes: [[-13, 0, 0, 14, 9.696, 202], [13, 0, 0, 14, 9.696, 202]] },
            { tag: "X 6 Y 2", w: 40, h: 9.6, l: 200, sx: 6, sy: 2,
              boxes: [[-13, 0, 0, 14, 9.696, 202], [13, 0, 0, 14, 9.696, 202],
                      [0, -3.4, 0, 40.4, 2.8, 202], [0, 3.4, 0, 40.4, 2.8, 202]] },
            { tag: "core covers the stack", w: 40, h: 9.6, l: 200, sx: 20, sy: 4.8, boxes: [] },
            { tag: "beyond the stack", w: 40, h: 9.6, l: 200, sx: 30, sy: 9, boxes: [] },
            // a stack under 1 mm high: a 0.3 mm core of a 0.5 mm height removes 0.1 mm on each side
            { tag: "thin stack", w: 40, h: 0.5, l: 200, sx: 0, sy: 0.15,
              boxes: [[0, -0.2, 0, 40.4, 0.1, 202], [0, 0.2, 0, 40.4, 0.1, 202]] },
            { tag: "thin stack uncut", w: 40, h: 0.5, l: 200, sx: 0, sy: 0.25, boxes: [] }
        ]
    }
    function test_sand(data) {
        const boxes = Guides.sandBoxes(data.w, data.h, data.l, data.sx, data.sy)
        compare(boxes.length, data.boxes.length)
        for (let i = 0; i < boxes.length; ++i)
            compareBox(boxes[i], data.boxes[i], "box " + i)
    }

    function test_bevel_data() {
        return [
            { tag: "axis 0", w: 40, h: 9.6, axis: 0, a: 8, b: 4, segments: 27, segmentMm: 1.48148,
              first: { box: [-19.259, 4.4, 0, 1.52593, 0.8, 202], keep: 8 },
              last: { box: [19.259, 3.4, 0, 1.52593, 2.8, 202], keep: 4, shown: true } },
            { tag: "axis 1", w: 40, h: 9.6, axis: 1, a: 8, b: 4, segments: 14, segmentMm: 0.685714,
              first: { box: [12, -4.457143, 0, 16, 0.706286, 202], keep: 8 },
              last: { box: [11, 4.457143, 0, 18, 0.706286, 202], keep: 4, shown: true } },
            { tag: "side B beyond the width", w: 40, h: 9.6, axis: 1, a: 30, b: 50, segments: 14, segmentMm: 0.685714,
              first: { box: [17.5, -4.457143, 0, 5, 0.706286, 202], keep: 30 },
              last: { box: [20, 4.457143, 0, 0, 0.706286, 202], keep: 40, shown: false } },
            { tag: "2000 mm taper", w: 2000, h: 9.6, axis: 0, a: 8, b: 4, segments: 220, segmentMm: 9.0909,
              first: { box: [-995.4545, 4.4, 0, 9.36364, 0.8, 202], keep: 8 },
              last: { box: [995.4545, 3.4, 0, 9.36364, 2.8, 202], keep: 4, shown: true } }
        ]
    }
    function test_bevel(data) {
        const taper = Guides.bevelTaper(data.w, data.h, data.axis, data.a, data.b)
        compare(taper.segments, data.segments)
        fuzzyCompare(taper.segmentMm, data.segmentMm, 0.0001)
        const ends = [[0, data.first], [taper.segments - 1, data.last]]
        for (let e = 0; e < 2; ++e) {
            const segment = Guides.bevelSegment(taper, ends[e][0])
            fuzzyCompare(segment.keepMm, ends[e][1].keep, 1e-9)
            if (ends[e][1].shown !== undefined)
                compare(segment.shown, ends[e][1].shown)
            compareBox(Guides.bevelSegmentBoxes(taper, data.axis, 200, segment)[0], ends[e][1].box, "segment " + ends[e][0])
        }
    }

    function test_bevel_segment_count_rounds_halves_up() {
        compare(Guides.bevelTaper(33.75, 9.6, 0, 8, 4).segments, 23) // 22.5 rounds up
    }

    function test_grid_data() {
        return [
            { tag: "120", size: 120, extent: 180, lines: 19, span: 180 },
            { tag: "125", size: 125, extent: 187.5, lines: 19, span: 180 },
            { tag: "200", size: 200, extent: 300, lines: 31, span: 300 },
            { tag: "373.3", size: 373.3, extent: 559.95, lines: 56, span: 550 },
            { tag: "373.34", size: 373.34, extent: 560, lines: 57, span: 560 },
            { tag: "5000", size: 5000, extent: 560, lines: 57, span: 560 }
        ]
    }
    function test_grid(data) {
        fuzzyCompare(Guides.planeExtentMm(40, 9.6, data.size), data.extent, 1e-9)
        compare(Guides.gridLinesPerAxis(40, 9.6, data.size), data.lines)
        compare(Guides.gridSpanMm(40, 9.6, data.size), data.span)
    }

    function test_grid_line_offsets() {
        const span = Guides.gridSpanMm(40, 9.6, 200)
        compare(Guides.gridLineOffsetMm(0, span), -150)
        compare(Guides.gridLineOffsetMm(1, span), -140)
        compare(Guides.gridLineOffsetMm(30, span), 150)
    }
}
