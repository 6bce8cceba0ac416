#!/bin/bash
# Photographs comparing loggers from the archive for the README: the six
# loggers of the sample cold-room study (tessaview-sample-logs --mapping 6)
# archived with limits of 2 and 8 C kept for each, all six selected in the
# Archive pane with its context menu open, the compare window that Compare
# opens, and the inputs page of `tessaview-cli mapping --logger ...`.
# Pictures: OUT/archive-compare-pane.png, OUT/archive-compare-view.png and
# OUT/archive-mapping-inputs.png (the report's last page, pdftoppm -r 80).
#
# Usage: archive-compare-screenshots.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR defaults to build (needs tessaview, tessaview-cli and
#   tessaview-sample-logs built), OUT_DIR to the current folder.
# Runs its own Xvfb through xvfb-run; needs xdotool, ImageMagick's import and
# poppler's pdftoppm.
set -u
BUILD=$(realpath "${1:-build}")
OUT=$(realpath "${2:-.}")
if [ -z "${ARCHIVE_SHOTS_INNER:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env ARCHIVE_SHOTS_INNER=1 bash "$0" "$BUILD" "$OUT"
fi

WORK=$(mktemp -d /tmp/archive-compare-screenshots.XXXXXX)
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
"$BUILD/tools/sample-logs/tessaview-sample-logs" "$WORK" --mapping 6 > /dev/null || exit 1
"$BUILD/cli/tessaview-cli" archive import "$WORK/Logfiles" --home "$WORK" > /dev/null 2>&1 || exit 1
# The limits kept for each logger, as View > Alarm Rules... keeps them
# (position 4 records in F).
SETTINGS="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
mkdir -p "$SETTINGS"
{
    echo "[Alarm%20Limits]"
    for i in 1 2 3 4 5 6; do
        if [ "$i" = 4 ]; then low=35.6 high=46.4; else low=2 high=8; fi
        echo "MP2403110$i\\CH1Low=$low"
        echo "MP2403110$i\\CH1High=$high"
        echo "MP2403110$i\\UserSet=true"
    done
} > "$SETTINGS/VORNA Logger.conf"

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
# View > Archive (Alt+V, R), then the six loggers: a click on the first row,
# Shift and a click on the last.
xdotool key alt+v
sleep 0.5
xdotool key r
sleep 1.5
xdotool mousemove --window "$MAIN" 52 181 click 1
sleep 0.3
xdotool keydown shift mousemove --window "$MAIN" 52 281 click 1 keyup shift
sleep 0.5
# The context menu over the selection; the menu is a window of its own, so
# the screen is taken.
xdotool mousemove --window "$MAIN" 150 232 click 3
sleep 0.8
import -window root "$OUT/archive-compare-pane.png"
# Its second entry, Compare.
xdotool mousemove --window "$MAIN" 200 264 click 1

COMPARE=$(window "Compare:")
xdotool windowsize "$COMPARE" 1280 860
xdotool windowmove "$COMPARE" 0 0
sleep 1
xdotool mousemove --window "$COMPARE" 760 400
sleep 1
import -window "$COMPARE" "$OUT/archive-compare-view.png"

# The mapping report of the same loggers from the command line: its last
# page names each series' records and downloads with their SHA-256.
LOGGERS=()
for i in 1 2 3 4 5 6; do LOGGERS+=(--logger "MP2403110$i"); done
"$BUILD/cli/tessaview-cli" mapping "${LOGGERS[@]}" --home "$WORK" --from 2024-03-12 --to 2024-03-13 \
    --pdf "$WORK/report.pdf" > /dev/null 2>&1
[ -s "$WORK/report.pdf" ] || exit 1
PAGES=$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ {print $2}')
pdftoppm -r 80 -png -f "$PAGES" -l "$PAGES" -singlefile "$WORK/report.pdf" "$OUT/archive-mapping-inputs" || exit 1
