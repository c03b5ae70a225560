#!/usr/bin/env bash
# What a screen reader gets of the application in a real window: the home, a card and its turned
# side, a lesson, and the sign-up form reached through the onboarding by pressing what has the
# focus after each page change, read over the AT-SPI bus of a private session (an X server of
# its own, a session bus that starts only the accessibility bus, its registry) as a screen reader
# reads them; the card is turned and the pages pressed through the screen reader's press action,
# a password is typed into the form (with xdotool; without it the field is read empty). What a
# screen reader says as it happens (the focus landing, the notifications that show) is followed
# all along: the report at the end of a learning and a review session, the writing line after a
# hint, each tab change, the search's field as its page comes, the progress's figures, the control
# that takes the keyboard back as a sheet closes (and not the page around it again). Skipped
# (77) without Xvfb, at-spi2-core, python3-dbus or python3-gi.
#   screen_reader_test.sh <tolva_render>
set -eu
render=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] && [ -x /usr/libexec/at-spi2-registryd ] || { echo "at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c "import dbus" 2>/dev/null || { echo "python3-dbus is not installed"; exit 77; }
/usr/bin/python3 -c "from gi.repository import GLib" 2>/dev/null || { echo "python3-gi is not installed"; exit 77; }

if [ "${1:-}" != "--inside" ]; then
  home=$(mktemp -d)
  chmod 700 "$home"
  trap 'rm -rf "$home"' EXIT
  # A session bus that knows only the accessibility bus (no keyring, no notifications).
  mkdir -p "$home/services"
  cp /usr/share/dbus-1/services/org.a11y.Bus.service "$home/services/"
  cat >"$home/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$home</listen>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    timeout 600 dbus-run-session --config-file="$home/session.conf" -- "$0" --inside "$render" "$home"
  exit $?
fi

render=$2
home=$3
tree() { /usr/bin/python3 "$here/screen_reader/atspi_tree.py" "$@"; }
export QT_QUICK_BACKEND=software TZ=${TZ:-Europe/Paris}
data=$home/data
mkdir -p "$data"

# The first start lays out the course (offscreen, no screen reader).
QT_QPA_PLATFORM=offscreen "$render" app "$home/first.png" --data "$data" --location / --gate open >"$home/first.log" 2>&1 \
  || { cat "$home/first.log"; echo "the first start failed"; exit 1; }
# Two weeks of progress, some cards due now (the README's screenshots' learner).
"$here/../../scripts/seed-screenshot-progress" "$data/quendrel/quendrel_en.db" >/dev/null

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >"$home/xvfb.log" 2>&1 &
xvfb=$!
app=
listener=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$listener" ]; then kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
[ -s "$home/display" ] || { cat "$home/xvfb.log"; echo "the X server did not start"; exit 1; }
export DISPLAY=:$(cat "$home/display") QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# What a screen reader says as it happens, one line each (atspi_tree.py listen): `said_mark`
# before an action, `said_since MARK REGEX` waits for a line after it that REGEX finds.
said_log=$home/said.log
: >"$said_log"
tree listen "$said_log" 2>"$home/listen.log" &
listener=$!
said_mark() { wc -l <"$said_log"; }
said_since() { tree said "$said_log" --after "$1" --until "$2"; }

# Opens the application at a location in a window (the launch gate open, or as $2 says) and
# waits until it shows it.
open_at() {
  if [ -n "$app" ]; then kill "$app"; wait "$app" 2>/dev/null || true; fi
  "$render" app "$home/shot.png" --window --data "$data" --location "$1" --gate "${2:-open}" \
    --tutorials-seen home,home_next_step,learning_steps,flashcard_eval,flashcard_review,card_too_difficult,explore,explore_card_details,progress --wait 300 >"$home/app.log" 2>&1 &
  app=$!
  local limit=$((SECONDS + 180))
  while [ $SECONDS -lt $limit ]; do grep -q '^shown' "$home/app.log" && return 0; kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
  cat "$home/app.log"
  echo "the application did not show $1"
  exit 1
}

# The tree read at each step is printed only when a check of it fails (it is long).
read_tree() {
  echo "== $1 (at ${SECONDS} s)"
  shift
  tree dump quendrel >"$home/tree.txt"
  tree check quendrel "$@" || { cat "$home/tree.txt"; status=1; }
}

status=0
open_at /
tree wait quendrel Review
read_tree "the home" --expect "page tab:Home" --expect "label:Hello" --expect "push button:Review"

open_at "/learn?mode=review"
tree wait quendrel "Show the answer" Back
read_tree "a card" --expect "push button:Show the answer" --expect "push button:Back"

tree press quendrel "Show the answer"
# The turn swaps the card's sides: read it once both the verdicts and the back's buttons are there.
tree wait quendrel Good "Listen to the card" "Show the card"
read_tree "the card turned" --expect "push button:Good" --expect "push button:Listen to the card" --expect "push button:Show the card"

# One whole review session with the keyboard alone, as a screen reader hears it: each new card
# says its prompt with the focused "Show the answer", Return brings the focus to the answer
# (one of the card's texts, the prompt's other side), Tab goes on to the first verdict, and
# the verdict chosen brings the next card; the page says its title as the focus comes in.
card_pair() {
  python3 - "$data/quendrel/quendrel_en.db" "$1" "$2" <<'PY'
import html, re, sqlite3, sys
def words(t):
    return " ".join(html.unescape(re.sub(r"<[^>]*>", " ", t or "")).split())
db, prompt, answer = sys.argv[1:]
for original, translation in sqlite3.connect(db).execute("SELECT original, translation FROM card"):
    if {words(original), words(translation)} == {prompt, answer}:
        sys.exit(0)
sys.exit(1)
PY
}
field() { cut -f"$1" <<<"$2"; }
session_fault() { echo "fault: $*"; status=1; }
# A whole session with the keyboard alone, in the mode $1 ("review", "learnNewCards"), whose page
# is named $2 (with the cards left while they come).
whole_session() {
open_at "/learn?mode=$1"
tree wait quendrel "Show the answer"
xdotool search --sync --name Quendrel windowfocus --sync
echo "== a whole session, $1 (at ${SECONDS} s)"
heard=$(tree heard quendrel --in-page)
cards=0
while [ "$(field 3 "$heard")" = "Show the answer" ] && [ $cards -lt 40 ]; do
  cards=$((cards + 1))
  echo "card $cards: $(field 2 "$heard") '$(field 3 "$heard")', '$(field 4 "$heard")' in '$(field 6 "$heard")'"
  prompt=$(field 4 "$heard")
  [ -n "$prompt" ] || session_fault "card $cards: the new card's prompt is not said"
  case "$(field 6 "$heard")" in "$2"*) ;; *) session_fault "card $cards: the page is not named: '$(field 6 "$heard")'" ;; esac
  xdotool key Return
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
  answer=$(field 3 "$heard")
  echo "  turned: $(field 2 "$heard") '$answer', '$(field 4 "$heard")'"
  card_pair "$prompt" "$answer" || session_fault "card $cards: after Return the focus is on '$answer', not the answer to '$prompt'"
  xdotool key Tab
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
  [ "$(field 3 "$heard")" = "Again" ] || session_fault "card $cards: Tab after the answer reaches '$(field 3 "$heard")', not the verdicts"
  # Two keys: the second verdict may have the focus for a moment between them.
  xdotool key Tab Tab
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")" --until '^Good$')
  [ "$(field 3 "$heard")" = "Good" ] || { session_fault "card $cards: the third verdict is '$(field 3 "$heard")'"; break; }
  xdotool key Return
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
done
[ $cards -gt 0 ] || session_fault "the session showed no card"
echo "the report: $(field 2 "$heard") '$(field 3 "$heard")' in '$(field 6 "$heard")', saying '$(field 4 "$heard")'"
[ "$(field 6 "$heard")" = "$2" ] || session_fault "the report's page is not named: '$(field 6 "$heard")'"
# What the report shows is said with what takes the keyboard (its texts are no controls): each
# of its texts but the page's title.
reported=0
while IFS= read -r words; do
  [ -n "$words" ] && [ "$words" != "$(field 6 "$heard")" ] || continue
  reported=$((reported + 1))
  case "$(field 4 "$heard")" in *"$words"*) ;; *) session_fault "the report's text is not said: '$words'" ;; esac
done < <(tree labels quendrel)
[ $reported -gt 0 ] || session_fault "the report shows no text"
xdotool key Return
heard=$(tree heard quendrel --changed-from "$(field 1 "$heard")")
# The home has no main action: its page, named by its title, has the focus.
echo "after the report: $(field 2 "$heard") '$(field 3 "$heard")' in '$(field 6 "$heard")'"
case "$(field 2 "$heard"):$(field 3 "$heard")|$(field 6 "$heard")" in
  "panel:Home|"*|*"|Home"*) ;;
  *) session_fault "the home after the report is not named: $(field 2 "$heard") '$(field 3 "$heard")' in '$(field 6 "$heard")'" ;;
esac
}
whole_session review Review
whole_session learnNewCards Check

# A writing session, as a screen reader hears it: the new card's prompt has the focus and says
# the blanks to fill, Tab goes to the keys, a key pressed keeps the focus and reads as used and
# disabled, and "Show the answer" brings the focus to the answer, said with the verdict (and
# the expected and the written words when wrong); Tab goes on to the verdicts.
open_at "/learn?mode=write"
xdotool search --sync --name Quendrel windowfocus --sync
echo "== a writing session (at ${SECONDS} s)"
heard=$(tree heard quendrel --in-page)
cards=0
while [ "$(field 2 "$heard")" = "label" ] && [ $cards -lt 12 ]; do
  cards=$((cards + 1))
  echo "card $cards: $(field 2 "$heard") '$(field 3 "$heard")', '$(field 4 "$heard")' in '$(field 6 "$heard")'"
  case "$(field 3 "$heard")" in *" left to place") ;; *) session_fault "card $cards: the prompt does not say the blanks" ;; esac
  case "$(field 6 "$heard")" in Writ*) ;; *) session_fault "card $cards: the page is not named: '$(field 6 "$heard")'" ;; esac
  # The first card's hint gives the line the keyboard and says what it placed; a piece placed
  # then is said too, the line keeping the keyboard (a name change of what has the focus is not
  # said: the line went silent after a hint).
  if [ $cards -eq 1 ]; then
    tree press quendrel Hint
    heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")" --until '^Hint: ')
    echo "  hint: $(field 2 "$heard") '$(field 3 "$heard")'"
    case "$(field 3 "$heard")" in "Hint: "*) ;; *) session_fault "card 1: the line does not have the keyboard after the hint" ;; esac
    piece=$(tree dump quendrel | sed -n "s/^ *push button: '\([^',]\)'\( \[.*\]\)\?$/\1/p" | head -1)
    mark=$(said_mark)
    tree press quendrel "$piece"
    said=$(said_since "$mark" '^notification	.') || session_fault "card 1: '$piece' placed after the hint is not said: $said"
    echo "  '$piece' placed after the hint: $said"
  fi
  xdotool key Tab
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
  key=$(field 1 "$heard")
  echo "  Tab: $(field 2 "$heard") '$(field 3 "$heard")'"
  [ "$(field 2 "$heard")" = "push button" ] || session_fault "card $cards: Tab after the prompt reaches '$(field 3 "$heard")', not a key"
  xdotool key Return
  # The key keeps the focus and says it is used (or a last piece placed turned the card).
  heard=$(tree heard quendrel --in-page --until ', used$|^(Right|Wrong)\. ')
  if [ "$(field 1 "$heard")" = "$key" ]; then
    echo "  pressed: '$(field 3 "$heard")' $(field 5 "$heard")"
    case "$(field 3 "$heard")" in *", used") ;; *) session_fault "card $cards: the pressed key does not say it is used" ;; esac
    [ "$(field 5 "$heard")" = "disabled" ] || session_fault "card $cards: the used key reads as enabled"
    tree press quendrel "Show the answer"
    heard=$(tree heard quendrel --in-page --changed-from "$key")
  fi
  echo "  turned: $(field 2 "$heard") '$(field 3 "$heard")', '$(field 4 "$heard")'"
  case "$(field 3 "$heard")" in "Right. "*|"Wrong. The answer is "*", you wrote "*) ;; *) session_fault "card $cards: the turned card does not say the verdict" ;; esac
  xdotool key Tab
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
  [ "$(field 3 "$heard")" = "Wrong" ] || session_fault "card $cards: Tab after the answer reaches '$(field 3 "$heard")', not the verdicts"
  xdotool key Tab
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
  [ "$(field 3 "$heard")" = "Right" ] || { session_fault "card $cards: the second verdict is '$(field 3 "$heard")'"; break; }
  xdotool key Return
  heard=$(tree heard quendrel --in-page --changed-from "$(field 1 "$heard")")
done
[ $cards -gt 0 ] || session_fault "the writing session showed no card: $heard"

# A tab chosen with the keyboard keeps it; the page that comes is said by its title (a deeper
# page that the tab kept too), and the progress says each of its figures after it.
tab_said=
tab_change() { # tab_change TAB [TITLE]: Space on TAB says TITLE, or the name of a page shown
  tree focus quendrel "$1"
  local mark said
  mark=$(said_mark)
  xdotool key space
  said=$(said_since "$mark" "^notification	${2:-.}") || { session_fault "choosing $1 says no page: $said"; return; }
  said=$(grep '^notification' <<<"$said" | tail -1 | cut -f2)
  echo "tab $1: '$said'"
  # The title, before what the page says after it (the progress's figures).
  tree check quendrel --expect "panel:${said%%. *}" >/dev/null || session_fault "choosing $1 says '$said', not a page shown"
  tab_said=$said
}
open_at /
tree wait quendrel Progress
xdotool search --sync --name Quendrel windowfocus --sync
echo "== tab changes (at ${SECONDS} s)"
tab_change Explore
tab_change More
tab_change Home
tab_change Progress Progress
# The progress says its figures after its title: they are texts, which a screen reader says
# only when asked.
for figure in "Cards learned, [0-9]+\\." "Long term, [0-9]+\\." "Streak, [0-9]+ days?\\."; do
  grep -Eq "$figure" <<<"$tab_said" || session_fault "arriving at the progress does not say '$figure': '$tab_said'"
done
open_at /settings/preferences
tree wait quendrel Home
xdotool search --sync --name Quendrel windowfocus --sync
tab_change Home
tab_change More Settings

# The search's field is said as its page comes: it takes the keyboard once the page is at rest,
# and the page says so (a field made with its page moved its caret then, and a screen reader
# that came to that event late took the field as already there).
open_at /explore
tree wait quendrel Search
xdotool search --sync --name Quendrel windowfocus --sync
mark=$(said_mark)
tree press quendrel Search
said=$(said_since "$mark" '^focus	(text|entry)	Search	') || session_fault "the search's field does not take the keyboard: $said"
said=$(said_since "$mark" '^notification	Search$') || session_fault "arriving at the search says nothing of its field: $said"
echo "the search: $(tail -n +$((mark + 1)) "$said_log" | tr '\t' ' ' | paste -sd '|')"

lesson=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1\").fetchone()[0])" "$data/quendrel/quendrel_en.db")
open_at "/explore/card/$lesson"
tree wait quendrel Close
read_tree "a lesson" --expect "push button:Close"
# The lesson's document has the keyboard as it comes, named by the lesson's title as its page.
xdotool search --sync --name Quendrel windowfocus --sync
heard=$(tree heard quendrel)
echo "the lesson: $(field 2 "$heard") '$(field 3 "$heard")' in '$(field 6 "$heard")'"
case "$(field 2 "$heard")" in document*) ;; *) session_fault "the lesson's document does not have the focus" ;; esac
[ -n "$(field 3 "$heard")" ] && [ "$(field 3 "$heard")" = "$(field 6 "$heard")" ] || session_fault "the lesson's document is not named by its page's title"

# The keyboard is on each page's main action when it comes: pressing it goes through the wizard.
open_at /onboarding onboarding
tree wait quendrel "Get started"
focus=
shown=
for _ in $(seq 12); do
  focus=$(tree focused quendrel --changed-from "${focus%%$'\t'*}") || break
  shown=${focus#*$'\t'}
  [ "$shown" = "Create my account" ] && break
  tree press quendrel "$shown"
done
[ "$shown" = "Create my account" ] || { echo "the sign-up form's button did not get the focus (last: $shown)"; tree dump quendrel; exit 1; }
typed=
if command -v xdotool >/dev/null; then
  typed=s3cret-Word
  tree focus quendrel Password
  # No window manager: the X server's keyboard goes to the window only when it is given it.
  xdotool search --sync --name Quendrel windowfocus --sync
  xdotool type --delay 20 "$typed"
fi
read_tree "the sign-up form" ${typed:+--password "$typed"} --expect "password text:Password" --expect "push button:Create my account" \
  --expect "check box:I'd like to receive tips and news by email"

# A sheet gives the keyboard back to the control that opened it as it closes, and a screen reader
# says that control alone: the page around it was read whole again, as if the focus had come
# into it from elsewhere (the sheet's window never said that it closed).
if [ -n "$typed" ]; then
  tree focus quendrel "First name"
  xdotool type --delay 20 "Ann"
  tree focus quendrel Email
  xdotool type --delay 20 "ann@example.com"
  tree focus quendrel "Create my account"
  mark=$(said_mark)
  xdotool key Return
  said=$(said_since "$mark" '^focus	push button	Close	') || session_fault "the newsletter sheet does not take the keyboard: $said"
  mark=$(said_mark)
  xdotool key Escape
  said=$(said_since "$mark" '^focus	push button	Create my account	') || session_fault "closing the newsletter sheet does not give the keyboard back: $said"
  echo "closing the newsletter sheet: $(tr '\t' ' ' <<<"$said" | paste -sd '|')"
  # Fields: focus, role, name, description, states, page, what is around it that is said.
  while IFS= read -r line; do
    [ "$(cut -f2,3 <<<"$line")" = "push button	Create my account" ] || session_fault "closing the newsletter sheet says $(cut -f2,3 <<<"$line")"
    [ -z "$(cut -f7 <<<"$line")" ] || session_fault "closing the newsletter sheet reads '$(cut -f7 <<<"$line")' again"
  done < <(grep '^focus' <<<"$said")
fi
echo "== over (at ${SECONDS} s)"
exit $status
