# The installed score helper and the game's saving through it, as two players: what the
# helper contains, the names it refuses or cleans, the versions that helpers killed after
# their link leave, and a result that cannot be saved at quit. Sourced by package_test.sh
# (after common.sh); each function takes the installed paths and users it works on. The
# quit's functions serve install_test.sh as well.

# Runs the helper as a user: helper user arguments...
scores_as() {
    local helper=$1 user=$2
    shift 2
    setpriv --reuid="$user" --regid="$user" --init-groups -- "$helper" "$@"
}

# What a program's symbols hold of the game's code, as "Module::" names, one a line.
scores_modules_of() {
    nm -C --defined-only "$1" | sed -n 's/^[0-9a-f]* [A-Za-z] \([A-Za-z_]*\)::.*/\1/p' |
        grep -v -x -e std -e __gnu_cxx -e __cxxabiv1 | sort -u
}

# The helper links the table's format and merge, the rules of names, the table's file, and
# from base the character classes and careful file reads: nothing of the player's files, the
# game's side of the shared table or the tests. checked: the helper's program with its
# symbols (a build's, or its debug file).
scores_expect_small_helper() {
    local checked=$1 what=$2 modules symbols
    symbols=$(nm -C --defined-only "$checked" 2>&1) || fail "$what: nm: $symbols"
    modules=$(scores_modules_of "$checked" | tr '\n' ' ')
    [ "$modules" = "CharClass InstallPaths PlayerName SafeFile ScoreFile ScoreHelper ScoreTable " ] ||
        fail "$what links other modules than the helper's: $modules"
    if echo "$symbols" | grep -E 'for_tests|PlayerName::(initial|remember)|PlayerData|HighScores|SharedTable'; then
        fail "$what holds the game's or the tests' code (above)"
    fi
    echo "$what: $modules"
}

# The helper of a cmake --install of the package's build tree (obj), and the packaged helper
# through its debug symbols: the dbgsym package beside the package in deb_dir where the
# build made one, else the build tree's helper before it was stripped (the same build id).
scores_helper_symbols() {
    local obj=$1 deb_dir=$2 helper=$3 work=$4
    step "the score helper holds only the table's code (nm)"
    local stage=$work/scores-stage
    rm -rf "$stage"
    run_logged "$logs/scores-install.log" env DESTDIR="$stage" cmake --install "$obj"
    scores_expect_small_helper "$stage$helper" "the helper of cmake --install"
    rm -rf "$stage"
    local build_id debug="" ddeb
    build_id=$(readelf -n "$helper" | sed -n 's/^ *Build ID: *//p')
    [ -n "$build_id" ] || fail "the installed helper has no build id"
    mkdir -p "$work/scores-debug"
    for ddeb in "$deb_dir"/*-dbgsym_*.deb "$deb_dir"/*-dbgsym_*.ddeb; do
        [ -e "$ddeb" ] || continue
        dpkg-deb -x "$ddeb" "$work/scores-debug"
        local file="$work/scores-debug/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
        [ -e "$file" ] && debug=$file
    done
    local built=$obj/$(basename "$helper")
    if [ -z "$debug" ] && [ "$(readelf -n "$built" 2>/dev/null | sed -n 's/^ *Build ID: *//p')" = "$build_id" ]; then
        debug=$built
    fi
    [ -n "$debug" ] || fail "no symbols of the installed helper (build id $build_id) in $deb_dir or $obj"
    scores_expect_small_helper "$debug" "the packaged helper"
    rm -rf "$work/scores-debug"
}

# A name with characters that show as nothing was accepted, and showed as another player's
# row: they are refused; spaces at a name's end go, and a blank name is entered anonymous.
scores_names() {
    local helper=$1 user=$2
    step "names that would show as another row are refused or cleaned"
    local score=100 name want status shown row
    # name (with bash's $'...' escapes), then what the helper does: "refused" or the name
    # entered.
    local cases=(
        $'Keeper\u034f'       refused      # combining grapheme joiner
        $'\u3164'             refused      # Hangul filler
        $'Kee\u115fper'       refused      # Hangul choseong filler
        $'\u17b4Keeper'       refused      # Khmer inherent vowel
        $'Keeper\ufe0f'       refused      # variation selector 16
        $'Keeper\U000e0100'   refused      # variation selector 17
        $'\u2800\u2800'       refused      # braille blank
        $'Keeper\u00a0'       Keeper       # a no-break space at the end
        $'\u3000'             Anonymous    # an ideographic space alone
        ''                    Anonymous    # nothing
        $'K\u0435\u0435per'   $'K\u0435\u0435per'   # Cyrillic look-alikes stay
    )
    local i
    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        name=${cases[$i]}
        want=${cases[$((i + 1))]}
        score=$((score + 1))
        status=0
        scores_as "$helper" "$user" --add "$name" 1 "$score" </dev/null >"$logs/name.out" 2>"$logs/name.err" ||
            status=$?
        shown=$(printf '%q' "$name")
        if [ "$want" = refused ]; then
            [ "$status" -ne 0 ] && [ "$(wc -l <"$logs/name.err")" -eq 1 ] ||
                fail "$shown: status $status, stderr: $(cat "$logs/name.err")"
            ! grep -q " $score\$" "$logs/name.out" || fail "$shown was entered"
            printf '%-24s refused: %s\n' "$shown" "$(cut -c 19- "$logs/name.err")"
        else
            [ "$status" -eq 0 ] || fail "$shown: refused: $(cat "$logs/name.err")"
            row=$(LC_ALL=C grep " $score\$" "$logs/name.out") || fail "$shown: not in the table"
            [ "$row" = "$(LC_ALL=C printf '%-20s %d %d' "$want" 1 "$score")" ] ||
                fail "$shown: entered as \"$row\", not \"$want\""
            printf '%-24s entered as %s\n' "$shown" "$want"
        fi
    done
}

# Helpers killed between the link of their version and the clean-up left thousands of
# versions, and the other player's save paid for them. strace kills one helper after
# another at its second fsync (the directory's, right after the link) for 20 s.
scores_killed_helpers() {
    local helper=$1 scores=$2 killer=$3 other=$4
    step "helpers killed after their link for 20 s leave a few versions; the other player's save is quick"
    local kills=0 end=$((SECONDS + 20)) most=0 count
    # Scores from 1000 up: each enters the table, below those the later steps save.
    while [ "$SECONDS" -lt "$end" ] && [ "$kills" -lt 8000 ]; do
        # In a shell of its own, which says nothing of the kill here.
        sh -c '"$@"; exit 0' sh strace -f -qq -o /dev/null -u "$killer" -e trace=fsync \
            -e inject=fsync:signal=SIGKILL:when=2 "$helper" --add "x$kills" 1 $((1000 + kills)) \
            </dev/null >/dev/null 2>&1
        kills=$((kills + 1))
        count=$(ls -A "$scores" | wc -l)
        [ "$count" -le "$most" ] || most=$count
    done
    count=$(ls -A "$scores" | wc -l)
    [ "$count" -le 3 ] || fail "$kills killed helpers left $count files: $(ls -A "$scores" | head)"
    [ "$most" -le 3 ] || fail "while helpers were killed, the score directory held up to $most files"
    local start elapsed_ms
    start=$(date +%s%N)
    scores_as "$helper" "$other" --add Quick 2 $((1000 + kills)) </dev/null >"$logs/quick.out" ||
        fail "the other player's save after the kills failed"
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$elapsed_ms" -lt 100 ] || fail "the other player's save after $kills kills took $elapsed_ms ms"
    head -n 1 "$logs/quick.out" | grep -q '^Quick  *2 ' || fail "the save after the kills is not first"
    [ "$(ls -A "$scores" | wc -l)" -eq 1 ] || fail "the save after the kills left $(ls -A "$scores")"
    echo "$kills helpers killed after their link: at most $most files at any time; the other save took $elapsed_ms ms"
}

# The height of a dialog that shows.
scores_dialog_height() { xwininfo -id "$(window_of "$1")" | sed -n 's/^ *Height: *//p'; }

# Quits through the Quit Game dialog: its height into scores_quit_height, the game's status
# into scores_quit_status.
scores_quit() {
    keys_to "$main_title" key ctrl+q
    wait_for 20 "visible window \"Quit Game\"" visible "Quit Game"
    scores_quit_height=$(scores_dialog_height "Quit Game")
    keys_to "Quit Game" key Return
    wait_quit_end
    scores_quit_status=$quit_status
}

# Where the game of a player whose home is home keeps the results waiting to be saved
# (XDG_DATA_HOME is unset while the games of these tests play).
scores_waiting_file() { echo "$1/.local/share/glimpwatch/scores-to-save"; }

# Plays a game of level 1 to its end untouched, enters name, and quits: run is the name of
# its logs, program the installed game, played as as_player with its home in play_home.
scores_play_and_quit() {
    local run=$1 name=$2
    start_game "$run" -l 1
    hover_field
    # Untouched, the Glimps infect every computer of level 1 in about half a minute.
    wait_for 150 "end of the game" visible "End Game"
    keys_to "End Game" key Return
    keys_to "Enter Name" key ctrl+a BackSpace
    keys_to "Enter Name" type --delay 20 "$name"
    keys_to "Enter Name" key Return
    keys_to "View High Scores" key Return
    scores_quit
}

# After scores_play_and_quit of run with a table that could not take the result: status 1,
# one line on stderr that says where the result is kept (waiting), and the file there, the
# player's alone, holding it.
scores_expect_kept() {
    local run=$1 name=$2 waiting=$3 owner=$4 line
    [ "$scores_quit_status" -eq 1 ] || fail "quitting with a result unsaved ended with status $scores_quit_status"
    line=$(tail -n 1 "$logs/$run.err")
    echo "$line" | grep -q "^glimpwatch: 1 result not saved (.*); kept in $waiting to be saved at the next start\$" ||
        fail "the quit said: $(cat "$logs/$run.err")"
    [ "$(stat -c '%U %a' "$waiting")" = "$owner 600" ] || fail "$waiting is $(stat -c '%U %a' "$waiting")"
    grep -q " 1 0 $name\$" "$waiting" || fail "$waiting holds: $(cat "$waiting")"
    echo "quit: status 1, \"$line\""
}

# The next run enters what waits and quits with status 0, its Quit Game dialog lower by the
# line that said a result waits (told_height: its height then); a run after it too.
scores_expect_entered() {
    local run=$1 waiting=$2 told_height=$3
    start_game "$run"
    scores_quit
    [ "$scores_quit_status" -eq 0 ] || fail "the next run ended with status $scores_quit_status: $(cat "$logs/$run.err")"
    [ "$told_height" -gt "$((scores_quit_height + 10))" ] ||
        fail "the Quit Game dialog did not say a result waits ($told_height pixels high, $scores_quit_height without)"
    [ ! -s "$waiting" ] || fail "$waiting still holds: $(cat "$waiting")"
    start_game "$run-again"
    scores_quit
    [ "$scores_quit_status" -eq 0 ] || fail "a later run ended with status $scores_quit_status"
    echo "the next start entered the result; the Quit Game dialog was $((told_height - scores_quit_height)) pixels higher while it waited"
}

# A result that could not be saved at quit was lost, and the game ended with status 0. With
# the score directory on a full file system, the result is kept in the player's data
# directory, the Quit Game dialog says so, the game ends with status 1 and one line on
# stderr, and the next start enters the result once. Plays as user, whose home is home.
scores_kept_at_quit() {
    local program=$1 helper=$2 scores=$3 user=$4 home=$5 work=$6
    step "a result not saved at quit is kept, said, and entered by the next start"
    if ! { mkdir -p "$work/full" && mount -t tmpfs -o size=64k,mode=2770 tmpfs "$work/full" 2>/dev/null; }; then
        echo "note: no tmpfs can be mounted here; a full file system at quit is left out"
        return 0
    fi
    mounted="$work/full"
    chgrp "$(stat -c %G "$scores")" "$work/full"
    [ -z "$(ls -A "$scores")" ] || cp -p "$scores"/* "$work/full/"
    mount --bind "$work/full" "$scores"
    mounted="$scores $work/full"
    dd if=/dev/zero of="$scores/filler" bs=4k 2>/dev/null || true

    as_player=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    play_home=$home
    game_program=$program
    local waiting xdg=${XDG_DATA_HOME-}
    unset XDG_DATA_HOME
    waiting=$(scores_waiting_file "$home")
    check_display "$user"
    scores_play_and_quit unsaved Carol
    local told_height=$scores_quit_height
    grep -q "No space left on device" "$logs/unsaved.err" || fail "the quit said: $(cat "$logs/unsaved.err")"
    scores_expect_kept unsaved Carol "$waiting" "$user"

    umount "$scores"
    rm -f "$work/full/filler"
    umount "$work/full"
    mounted=""
    scores_expect_entered entered "$waiting" "$told_height"
    "$helper" --show >"$work/scores-shown" || fail "the helper does not show the table"
    [ "$(grep -c '^Carol  *1 0$' "$work/scores-shown")" -eq 1 ] || fail "Carol is not in the table once: $(cat "$work/scores-shown")"
    [ -z "$xdg" ] || export XDG_DATA_HOME=$xdg
    as_player=()
}
