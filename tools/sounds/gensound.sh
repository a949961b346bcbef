#!/usr/bin/env bash
# Generates one game sound from its definition file (content/sounds/<name>.sound).
#   tools/sounds/gensound.sh DEFINITION OUT.wav
# Output is always 16-bit PCM, 22050 Hz, mono. Every sox call runs with -R (repeatable) and the
# final write without dither (-D), so a definition always gives the same bytes and silence
# stays digital silence. Format of the definitions: docs/ART.md, "Sounds".
set -euo pipefail
export LC_ALL=C

RATE=22050
def=${1:?definition file}
out=${2:?output wav}
SOX=${SOX:-sox}
ESPEAK=${ESPEAK:-espeak-ng}

die() { echo "gensound: error: $def: $*" >&2; exit 1; }
warn() { echo "gensound: warning: $def: $*" >&2; }

[ -r "$def" ] || die "cannot be read"
command -v "$SOX" >/dev/null || die "sox not found (scripts/setup installs it)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Intermediate files stay float so only the final write quantises.
FLOAT=(-r "$RATE" -c 1 -e floating-point -b 32)

kind="" join="concat" bpm="" text="" voice="fa" speed=150 pitch=50
parts=() tracks=() post=()
lineno=0
while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    line=${line%$'\r'}
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    key=${line%%[[:space:]]*}
    value=${line#"$key"}
    value=${value#"${value%%[![:space:]]*}"}
    case "$key" in
        kind) kind=$value ;;
        part) parts+=("$value") ;;
        join) join=$value ;;
        post) post+=("$value") ;;
        bpm) bpm=$value ;;
        track) tracks+=("$value") ;;
        text) text=$value ;;
        voice) voice=$value ;;
        speed) speed=$value ;;
        pitch) pitch=$value ;;
        *) die "line $lineno: unknown key '$key'" ;;
    esac
done <"$def"

# Post effects of all 'post' lines, in order, as one sox effect chain. Some effects (reverb)
# turn mono into stereo; folding back to mono after every line keeps a later 'norm' honest.
post_args=()
for p in "${post[@]+"${post[@]}"}"; do
    read -ra words <<<"$p"
    post_args+=("${words[@]}" channels 1)
done

finish() {  # finish IN.wav: apply post effects and write the final 16-bit file
    "$SOX" -V1 -R -D "$1" -r "$RATE" -c 1 -e signed-integer -b 16 "$tmp/final.wav" \
        "${post_args[@]+"${post_args[@]}"}" || die "sox failed on the post effects"
    mv -f "$tmp/final.wav" "$out"
}

silence() {  # a short silent placeholder, so the game still finds a file by this name
    "$SOX" -R -n "${FLOAT[@]}" "$tmp/silence.wav" trim 0 0.5
    post_args=()
    finish "$tmp/silence.wav"
}

# Semitones from A4 (440 Hz) for a note like C5, F#3 or Bb4.
semitones() {
    local n=$1 letter acc oct base
    [[ "$n" =~ ^([A-Ga-g])([#b]?)(-?[0-9])$ ]] || return 1
    letter=${BASH_REMATCH[1]^^} acc=${BASH_REMATCH[2]} oct=${BASH_REMATCH[3]}
    case $letter in C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;; G) base=-2 ;; A) base=0 ;; B) base=2 ;; esac
    [ "$acc" = "#" ] && base=$((base + 1))
    [ "$acc" = "b" ] && base=$((base - 1))
    echo $((base + (oct - 4) * 12))
}

case "$kind" in
    sfx)
        [ ${#parts[@]} -gt 0 ] || die "an sfx needs at least one 'part' line"
        files=()
        for i in "${!parts[@]}"; do
            read -ra words <<<"${parts[$i]}"
            f="$tmp/part$i.wav"
            "$SOX" -R -n "${FLOAT[@]}" "$f" "${words[@]}" || die "sox failed on part $((i + 1)): ${parts[$i]}"
            files+=("$f")
        done
        case "$join" in
            concat) "$SOX" -R "${files[@]}" "${FLOAT[@]}" "$tmp/joined.wav" ;;
            mix) if [ ${#files[@]} -eq 1 ]; then cp "${files[0]}" "$tmp/joined.wav"; else "$SOX" -R -m "${files[@]}" "${FLOAT[@]}" "$tmp/joined.wav"; fi ;;
            *) die "join must be 'concat' or 'mix', not '$join'" ;;
        esac
        finish "$tmp/joined.wav"
        ;;
    music)
        [[ "$bpm" =~ ^[0-9]+(\.[0-9]+)?$ ]] && awk -v b="$bpm" 'BEGIN { exit !(b > 0) }' || die "music needs 'bpm' with a number above 0"
        [ ${#tracks[@]} -gt 0 ] || die "music needs at least one 'track' line"
        loop_beats=0
        track_files=()
        for t in "${!tracks[@]}"; do
            read -ra words <<<"${tracks[$t]}"
            [ ${#words[@]} -ge 3 ] || die "track $((t + 1)): expected WAVE GAIN_DB NOTE/BEATS..."
            wave=${words[0]} gain=${words[1]}
            notes=()
            total=0
            start=0
            for ((k = 2; k < ${#words[@]}; k++)); do
                tok=${words[$k]}
                [[ "$tok" =~ ^([^/]+)/([0-9]+(\.[0-9]+)?)$ ]] || die "track $((t + 1)): '$tok' is not NOTE/BEATS"
                note=${BASH_REMATCH[1]} beats=${BASH_REMATCH[2]}
                total=$(awk -v a="$total" -v n="$beats" 'BEGIN { printf "%.6f", a + n }')
                # Note lengths in whole samples from the running beat count, so rounding never
                # drifts and a track of N beats is exactly N beats long.
                end=$(awk -v n="$total" -v b="$bpm" -v r="$RATE" 'BEGIN { printf "%d", n * 60 * r / b + 0.5 }')
                len=$((end - start))
                start=$end
                [ "$len" -gt 0 ] || die "track $((t + 1)): '$tok' is shorter than one sample"
                f="$tmp/t${t}_$k.wav"
                if [ "$note" = "r" ]; then
                    "$SOX" -R -n "${FLOAT[@]}" "$f" trim 0 "${len}s"
                else
                    st=$(semitones "$note") || die "track $((t + 1)): '$note' is not a note like C5, F#3, Bb4 or r"
                    dur=$(awk -v n="$len" -v r="$RATE" 'BEGIN { printf "%.6f", n / r }')
                    rel=$(awk -v d="$dur" 'BEGIN { r = d * 0.35; if (r > 0.12) r = 0.12; printf "%.6f", r }')
                    "$SOX" -R -n "${FLOAT[@]}" "$f" synth "${len}s" "$wave" "%$st" fade 0.004 "${len}s" "$rel" gain "$gain" ||
                        die "track $((t + 1)): sox failed on '$tok'"
                fi
                notes+=("$f")
            done
            "$SOX" -R "${notes[@]}" "${FLOAT[@]}" "$tmp/track$t.wav"
            track_files+=("$tmp/track$t.wav")
            loop_beats=$(awk -v a="$loop_beats" -v b="$total" 'BEGIN { printf "%.6f", (b > a) ? b : a }')
        done
        if [ ${#track_files[@]} -eq 1 ]; then cp "${track_files[0]}" "$tmp/mix.wav"; else "$SOX" -R -m "${track_files[@]}" "${FLOAT[@]}" "$tmp/mix.wav"; fi
        # Cut to the exact loop length after the post effects, so reverb tails do not make the
        # loop longer than its bars.
        len=$(awk -v n="$loop_beats" -v b="$bpm" -v r="$RATE" 'BEGIN { printf "%d", n * 60 * r / b + 0.5 }')
        post_args+=(pad 0 "${len}s" trim 0 "${len}s")
        finish "$tmp/mix.wav"
        ;;
    voice)
        [ -n "$text" ] || die "a voice line needs a 'text' line"
        [[ "$speed" =~ ^[0-9]+$ && "$pitch" =~ ^[0-9]+$ ]] || die "speed and pitch must be whole numbers"
        if ! command -v "$ESPEAK" >/dev/null; then
            warn "espeak-ng not found; writing silence (scripts/setup installs it)"
            silence
            exit 0
        fi
        if ! "$ESPEAK" --voices="$voice" 2>/dev/null | awk -v v="$voice" 'NR > 1 && $2 == v { found = 1 } END { exit !found }'; then
            warn "espeak-ng has no '$voice' voice; writing silence"
            silence
            exit 0
        fi
        # Fixed voice, speed, pitch and amplitude: espeak-ng then gives the same samples every run.
        "$ESPEAK" -v "$voice" -s "$speed" -p "$pitch" -a 100 -w "$tmp/voice.wav" -- "$text" ||
            die "espeak-ng failed"
        "$SOX" -R "$tmp/voice.wav" "${FLOAT[@]}" "$tmp/voice_f.wav"
        finish "$tmp/voice_f.wav"
        ;;
    "") die "no 'kind' line (sfx, music or voice)" ;;
    *) die "unknown kind '$kind' (sfx, music or voice)" ;;
esac
