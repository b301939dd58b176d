#!/bin/sh
# Remakes the pictures and the chime of the demo collection. Run from anywhere; needs
# ImageMagick's convert, the DejaVu fonts and python3. The build does not run it: the
# results are committed beside it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
mkdir -p icons docs/images docs/sounds

blue='#1f5f8b'   # main colour of every icon
amber='#e8a33d'  # accent
dark='#173f5c'   # outlines
red='#c0392b'
font=DejaVu-Sans-Bold

icon() { # name, then convert drawing options; 32x32 on transparent ground
  name=$1; shift
  convert -size 32x32 xc:none -strokewidth 1 "$@" -strip "PNG32:icons/$name.png"
}

icon back    -fill "$blue" -stroke "$dark" \
  -draw 'polygon 3,16 15,5 15,11 28,11 28,21 15,21 15,27'
icon next    -fill "$blue" -stroke "$dark" \
  -draw 'polygon 29,16 17,5 17,11 4,11 4,21 17,21 17,27'
icon home    -fill "$amber" -stroke "$dark" -draw 'polygon 16,3 30,16 26,16 26,29 6,29 6,16 2,16' \
  -fill "$blue" -draw 'rectangle 13,19 19,29' -fill white -draw 'rectangle 21,18 24,21'
icon refresh -fill none -stroke "$blue" -strokewidth 4 -draw 'arc 5,5 27,27 -60,230' \
  -fill "$blue" -stroke "$dark" -strokewidth 1 -draw 'polygon 19,2 29,9 19,14'
icon open    -fill "$amber" -stroke "$dark" -draw 'polygon 2,8 12,8 14,11 27,11 27,27 2,27' \
  -fill '#f5c56b' -draw 'polygon 6,15 31,15 27,27 2,27'
icon print   -fill white -stroke "$dark" -draw 'rectangle 9,3 23,13' \
  -fill "$blue" -draw 'roundrectangle 2,11 30,24 3,3' \
  -fill white -draw 'rectangle 8,19 24,30' -stroke '#999999' -draw 'line 11,23 21,23' -draw 'line 11,26 21,26' \
  -fill "$amber" -stroke none -draw 'circle 26,15 27,16'
icon search  -fill none -stroke "$dark" -strokewidth 7 -draw 'line 20,20 29,29' \
  -stroke "$amber" -strokewidth 4 -draw 'line 20,20 28,28' \
  -fill '#d9ecf7' -stroke "$blue" -strokewidth 4 -draw 'circle 13,13 13,4'
icon tool    -fill none -stroke "$dark" -strokewidth 9 -draw 'line 5,27 12,20' \
  -stroke "$amber" -strokewidth 7 -draw 'line 5,27 12,20' \
  -stroke "$dark" -strokewidth 5 -draw 'line 13,19 26,6' \
  -stroke "$blue" -strokewidth 3 -draw 'line 13,19 26,6' \
  -fill "$blue" -stroke "$dark" -strokewidth 1 -draw 'polygon 24,4 29,2 28,8'
icon exit    -fill none -stroke "$red" -strokewidth 4 -draw 'arc 5,6 27,28 -50,230' \
  -draw 'line 16,3 16,15'

# The logo of the results banner and the About picture.
convert -size 200x50 xc:none -fill "$blue" -draw 'roundrectangle 0,0 199,49 10,10' \
  -fill "$amber" -draw 'polygon 14,25 24,12 34,25 24,38' \
  -font "$font" -pointsize 34 -fill white -annotate +44+38 'TEVRA' \
  -strip TEVRAJ.GIF
convert -size 96x96 xc:none -fill "$blue" -draw 'roundrectangle 2,2 93,93 16,16' \
  -fill white -stroke "$dark" -draw 'polygon 16,12 52,12 62,22 62,80 16,80' \
  -fill none -stroke '#9db8cc' -strokewidth 3 \
  -draw 'line 23,26 52,26' -draw 'line 23,36 55,36' -draw 'line 23,46 50,46' -draw 'line 23,56 44,56' -draw 'line 23,66 40,66' \
  -stroke "$dark" -strokewidth 11 -draw 'line 69,69 86,86' -stroke "$amber" -strokewidth 7 -draw 'line 69,69 85,85' \
  -fill '#fff3dc80' -stroke "$amber" -strokewidth 6 -draw 'circle 58,56 58,38' \
  -strip PNG32:about.png

# A hive drawn as its stacked boxes, with labels.
convert -size 460x300 xc:'#fffdf5' -font DejaVu-Sans -pointsize 14 \
  -fill '#8a5a2b' -stroke '#4a2f14' -draw 'polygon 110,40 290,40 300,58 100,58' \
  -fill "$amber" -draw 'rectangle 115,58 285,98' -draw 'rectangle 115,98 285,138' \
  -fill '#d68a1f' -draw 'rectangle 115,138 285,208' -draw 'rectangle 115,208 285,258' \
  -fill '#6b4a2a' -draw 'rectangle 100,258 300,272' -draw 'rectangle 110,272 122,292' -draw 'rectangle 278,272 290,292' \
  -fill black -draw 'rectangle 180,252 220,258' \
  -stroke '#888888' -draw 'line 285,49 320,49' -draw 'line 285,98 320,98' -draw 'line 285,138 320,143' -draw 'line 285,173 320,178' \
  -draw 'line 285,233 320,238' -draw 'line 220,255 320,267' \
  -stroke none -fill '#222222' -annotate +326+54 'roof' -annotate +326+103 'honey supers' \
  -annotate +326+148 'queen excluder' -annotate +326+183 'brood box' -annotate +326+243 'brood box' -annotate +326+272 'entrance' \
  -font DejaVu-Sans-Bold -pointsize 16 -annotate +20+28 'A hive from the side' \
  -colors 64 -strip PNG8:docs/images/hive.png

# Orion as a small star chart: stars sized by brightness, lines joining the figure.
convert -size 320x360 xc:'#0b1730' -stroke '#5577aa' -strokewidth 1 \
  -draw 'line 100,60 210,80' -draw 'line 100,60 135,175' -draw 'line 210,80 185,185' \
  -draw 'line 135,175 160,180' -draw 'line 160,180 185,185' \
  -draw 'line 135,175 95,300' -draw 'line 185,185 235,290' -draw 'line 100,60 150,30' -draw 'line 210,80 150,30' \
  -stroke none -fill '#ffb36b' -draw 'circle 100,60 100,67' \
  -fill '#cfe0ff' -draw 'circle 235,290 235,297' -draw 'circle 210,80 210,85' -draw 'circle 95,300 95,304' \
  -fill white -draw 'circle 135,175 135,179' -draw 'circle 160,180 160,184' -draw 'circle 185,185 185,189' \
  -draw 'circle 150,30 150,32' -draw 'circle 163,225 163,227' -draw 'circle 160,240 160,242' \
  -font DejaVu-Sans -pointsize 12 -fill '#e8d9a0' \
  -annotate +55+52 'Betelgeuse' -annotate +216+76 'Bellatrix' -annotate +242+300 'Rigel' \
  -annotate +40+318 'Saiph' -annotate +196+172 'the Belt' -annotate +172+245 'the Sword' \
  -font DejaVu-Sans-Bold -pointsize 14 -fill '#9fc3ff' -annotate +10+350 'Orion, facing south in winter' \
  -colors 64 -strip PNG8:docs/images/orion.png

# A two-tone chime, 0.4 s, 16-bit mono at 22050 Hz.
python3 - <<'PY'
import math, struct, wave
rate, length = 22050, 0.4
def bell(t, start, freq):
    # a struck tone: fast attack, exponential decay, a quiet octave overtone
    if t < start:
        return 0.0
    u = t - start
    env = math.exp(-u * 9.0) * min(1.0, u * 400.0)
    return env * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(4 * math.pi * freq * u))
frames = bytearray()
count = int(rate * length)
for i in range(count):
    t = i / rate
    fade = min(1.0, (count - i) / (0.02 * rate))  # no click at the end
    sample = 0.4 * fade * (bell(t, 0.0, 880.0) + bell(t, 0.15, 1318.5))
    frames += struct.pack('<h', int(max(-1.0, min(1.0, sample)) * 32767))
with wave.open('docs/sounds/chime.wav', 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames))
PY
echo "pictures and chime written under $here"
