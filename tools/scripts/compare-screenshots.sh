#!/bin/bash
# Photographs the compare window and the mapping report for the README: six
# loggers of the sample cold-room study (tessaview-sample-logs --mapping 6)
# ticked in View > Compare... with limits of 2 and 8 C, the pointer over the
# plot, then Mapping Report... saved from the window.
# Pictures: OUT/compare-dialog.png, OUT/compare-view.png and
# OUT/mapping-report-page1.png … page3.png (the PDF drawn with pdftoppm -r 80).
#
# Usage: compare-screenshots.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR defaults to build (needs tessaview and tessaview-sample-logs
#   built), OUT_DIR to the current folder.
# Runs its own Xvfb through xvfb-run; needs xdotool, ImageMagick's import and
# poppler's pdftoppm.
set -u
BUILD=$(realpath "${1:-build}")
OUT=$(realpath "${2:-.}")
if [ -z "${COMPARE_SHOTS_INNER:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env COMPARE_SHOTS_INNER=1 bash "$0" "$BUILD" "$OUT"
fi

WORK=$(mktemp -d /tmp/compare-screenshots.XXXXXX)
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
"$BUILD/tools/sample-logs/tessaview-sample-logs" "$WORK" --mapping 6 > /dev/null || exit 1
"$BUILD/src/app/tessaview" --home "$WORK" &
APP_PID=$!
trap 'kill $APP_PID 2>/dev/null; rm -rf "$WORK"' EXIT

# Waits up to 20 s for a visible window whose name matches $1; prints its id.
window() {
    for _ in $(seq 100); do
        local w
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        sleep 0.2
    done
    echo "no window named $1" >&2
    exit 1
}

MAIN=$(window "Tessaview U")
sleep 1
xdotool windowfocus --sync "$MAIN"
# View > Compare...: three entries up from the end of the View menu.
xdotool key alt+v
sleep 0.5
xdotool key Up Up Up Return
DIALOG=$(window "Compare Loggers")
xdotool windowfocus --sync "$DIALOG"
sleep 0.5
# The list has the focus: tick all six logs.
for _ in 1 2 3 4 5 6; do xdotool key space Down; done
# The low and high limit fields.
xdotool mousemove --window "$DIALOG" 253 407 click 1 type "2"
xdotool mousemove --window "$DIALOG" 253 435 click 1 type "8"
sleep 0.5
import -window "$DIALOG" "$OUT/compare-dialog.png"
xdotool key Return

COMPARE=$(window "Compare:")
xdotool windowsize "$COMPARE" 1280 860
xdotool windowmove "$COMPARE" 0 0
sleep 1
xdotool mousemove --window "$COMPARE" 760 400
sleep 1
import -window "$COMPARE" "$OUT/compare-view.png"

# Mapping Report... (the first toolbar button), saved as report.pdf.
xdotool windowfocus --sync "$COMPARE"
xdotool mousemove --window "$COMPARE" 67 33 click 1
sleep 2
xdotool type "$WORK/report.pdf"
xdotool key Return
for _ in $(seq 100); do [ -s "$WORK/report.pdf" ] && break; sleep 0.2; done
sleep 1
pdftoppm -r 80 -png "$WORK/report.pdf" "$WORK/page" || exit 1
for f in "$WORK"/page-*.png; do
    n=${f##*-}
    cp "$f" "$OUT/mapping-report-page${n%.png}.png"
done
