// What the page's play field shows: the game's own pictures (read from pixmaps/ here, apart
// from the program's reader) found in captures of the canvas, as the desktop's end-to-end
// tests find them (tests/e2e/field_view.h).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const ROOT = path.resolve(__dirname, '..', '..');

// A picture of pixmaps/: its size, and per pixel its colour (0xrrggbb) or -1 where clear.
const pictures = new Map();
function picture(name) {
    if (pictures.has(name))
        return pictures.get(name);
    const text = fs.readFileSync(path.join(ROOT, 'pixmaps', name + '.xpm'), 'latin1');
    const strings = [...text.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1].replace(/\\(.)/g, '$1'));
    const [width, height, colours, chars] = strings[0].trim().split(/\s+/).map(Number);
    const table = new Map();
    for (let i = 1; i <= colours; i++) {
        const line = strings[i];
        const value = / c (\S+)/.exec(line.slice(chars))[1];
        table.set(line.slice(0, chars), value.toLowerCase() === 'none' ? -1 : parseInt(value.slice(1, 7), 16));
    }
    const pixels = new Int32Array(width * height);
    let opaque = 0;
    for (let y = 0; y < height; y++) {
        const row = strings[1 + colours + y];
        for (let x = 0; x < width; x++) {
            pixels[y * width + x] = table.get(row.slice(x * chars, (x + 1) * chars));
            opaque += pixels[y * width + x] >= 0;
        }
    }
    const result = { name, width, height, pixels, opaque };
    pictures.set(name, result);
    return result;
}

// The canvas as the page shows it, read in the field's own pixels (one canvas pixel of each
// scale x scale block).
class Capture {
    constructor(width, height, scale, rgba) {
        this.width = width / scale;
        this.height = height / scale;
        this.scale = scale;
        this.canvasWidth = width;
        this.rgba = rgba;
    }

    // The canvas pixel at (x, y) of the canvas itself, as 0xrrggbb.
    raw(x, y) {
        const i = (y * this.canvasWidth + x) * 4;
        return (this.rgba[i] << 16) | (this.rgba[i + 1] << 8) | this.rgba[i + 2];
    }

    at(x, y) { return this.raw(x * this.scale, y * this.scale); }

    // How many changed pixels of the field lie between this capture and another.
    differences(other) {
        let n = 0;
        for (let i = 0; i < this.rgba.length; i += 4)
            n += this.rgba[i] !== other.rgba[i] || this.rgba[i + 1] !== other.rgba[i + 1] ||
                this.rgba[i + 2] !== other.rgba[i + 2];
        return n;
    }
}

// Keeps the page's canvas as it is now, in the page, under the name: a quick look that
// fetch() brings over later.
function snap(page, name = 'look') {
    return page.evaluate(`(() => {
        const c = document.getElementById('canvas');
        (window.testLooks = window.testLooks || {})[${JSON.stringify(name)}] =
            { width: c.width, height: c.height, pixels: c.getContext('2d').getImageData(0, 0, c.width, c.height).data };
        return true;
    })()`);
}

// The pixels come over deflated: the field is mostly even areas, and the protocol's text of
// the whole canvas, not the deflating, is what a look cost the browser and this process.
async function fetch(page, name = 'look') {
    const result = await page.evaluate(`(async () => {
        const look = window.testLooks[${JSON.stringify(name)}];
        const packed = new Uint8Array(await new Response(new Blob([look.pixels]).stream()
            .pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
        let s = '';
        for (let i = 0; i < packed.length; i += 0x8000)
            s += String.fromCharCode.apply(null, packed.subarray(i, i + 0x8000));
        return { width: look.width, height: look.height, scale: look.width / GlimpwatchPage.fieldSize(), data: btoa(s) };
    })()`);
    return new Capture(result.width, result.height, result.scale, zlib.inflateSync(Buffer.from(result.data, 'base64')));
}

// The page's canvas now.
async function capture(page) {
    await snap(page);
    return fetch(page);
}

// Pixels of the picture that the canvas does not show with its corner at (x, y); counted
// only up to one more than the limit, when given.
function mismatches(canvas, pic, px, py, limit = Infinity) {
    let n = 0;
    for (let y = 0; y < pic.height && n <= limit; y++)
        for (let x = 0; x < pic.width; x++) {
            const want = pic.pixels[y * pic.width + x];
            if (want < 0)
                continue;
            const cx = px + x, cy = py + y;
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height || canvas.at(cx, cy) !== want)
                n++;
        }
    return n;
}

function coveredShare(canvas, name, x, y) {
    const pic = picture(name);
    return mismatches(canvas, pic, x, y) / pic.opaque;
}

// Every place where one of the pictures lies whole, a share of it possibly covered.
function findOnField(canvas, names, share = 0.1) {
    const found = [];
    for (const name of names) {
        const pic = picture(name);
        const allowed = Math.floor(share * pic.opaque);
        // Anchored on the picture's first and last opaque pixels: only places showing its
        // colour at one of them are looked at whole. Two, because something lying on the
        // picture (a dropped distro, a Glimp at work) may cover either corner.
        let first = 0, last = pic.pixels.length - 1;
        while (first < pic.pixels.length && pic.pixels[first] < 0)
            first++;
        while (last >= 0 && pic.pixels[last] < 0)
            last--;
        if (last < 0)
            continue;
        const anchors = [first, last].map((i) => ({ x: i % pic.width, y: Math.floor(i / pic.width), colour: pic.pixels[i] }));
        for (let py = 0; py + pic.height <= canvas.height; py++)
            for (let px = 0; px + pic.width <= canvas.width; px++) {
                if (!anchors.some((a) => canvas.at(px + a.x, py + a.y) === a.colour))
                    continue;
                const missing = mismatches(canvas, pic, px, py, allowed);
                if (missing > allowed)
                    continue;
                // Of places a few pixels apart, the one that shows most of the picture.
                const near = found.findIndex((s) => Math.abs(s.x - px) <= 3 && Math.abs(s.y - py) <= 3);
                if (near >= 0 && found[near].missing <= missing)
                    continue;
                const place = { name, x: px, y: py, w: pic.width, h: pic.height,
                    cx: px + (pic.width >> 1), cy: py + (pic.height >> 1), missing };
                if (near >= 0)
                    found[near] = place;
                else
                    found.push(place);
            }
    }
    return found;
}

const WALKING = ['miteL_0', 'miteL_1', 'miteL_2', 'miteR_0', 'miteR_1', 'miteR_2'];
const DYING = ['miteD_0', 'miteD_1', 'miteD_2', 'miteD_3', 'miteD_4'];

// Glimps walking wholly inside the field, away from the bucket's corner and the status line.
function walkingGlimps(canvas) {
    return findOnField(canvas, WALKING).filter((s) =>
        s.x > 2 && s.y > 40 && s.x + s.w < canvas.width - 2 && s.y + s.h < canvas.height - 20);
}

// The real distros by index 1..10, and the computer that runs each (the PC takes the rest).
const DISTROS = ['arch', 'bsd', 'centos', 'debian', 'gentoo', 'mandriva', 'openbsd', 'slackware', 'suse', 'ubuntu'];
const COMPUTERS = ['maccpu', 'nextcpu', 'sgicpu', 'suncpu', 'os2cpu', 'bsdcpu'];
function computerFor(distro) {
    const i = DISTROS.indexOf(distro);
    return i < COMPUTERS.length - 1 ? COMPUTERS[i] : 'bsdcpu';
}

// Whether a drop at (x, y) reaches the computer: the game counts a point as on a computer up
// to a whole picture left of and above its corner.
function reaches(computer, x, y) {
    return Math.abs(x - computer.x) < computer.w && Math.abs(y - computer.y) < computer.h;
}

// A point on the computer's picture where a drop reaches no other computer. The game offers
// a dropped distro to the computers in their own order, so near the middle of one picture a
// neighbour to its right or below can come first. Null when every point of it is shared.
function dropPoint(computer, others) {
    const free = (x, y) => others.every((o) => (o.x === computer.x && o.y === computer.y) || !reaches(o, x, y));
    let best = null;
    for (let y = computer.y + 1; y < computer.y + computer.h - 1; y++)
        for (let x = computer.x + 1; x < computer.x + computer.w - 1; x++) {
            const distance = Math.abs(x - computer.cx) + Math.abs(y - computer.cy);
            if (free(x, y) && (!best || distance < best.distance))
                best = { x, y, distance };
        }
    return best;
}

// Walking Glimps with the real distro they carry over their heads (it bobs).
function carriers(canvas) {
    const result = [];
    for (const g of walkingGlimps(canvas))
        for (const d of DISTROS)
            if ([-15, -11, -19].some((dy) => coveredShare(canvas, d, g.x - 2, g.y + dy) < 0.15)) {
                result.push({ glimp: g, distro: d });
                break;
            }
    return result;
}

function liesAt(canvas, distro, x, y) { return coveredShare(canvas, distro, x, y) < 0.15; }

// A point of the field with nothing drawn around it, far enough from (x, y), where a drop
// reaches none of the computers.
function emptySpot(canvas, x, y, computers) {
    for (let cy = 60; cy + 30 < canvas.height - 30; cy += 16)
        for (let cx = 40; cx + 30 < canvas.width; cx += 16) {
            if ((Math.abs(cx - x) < 80 && Math.abs(cy - y) < 80) || computers.some((c) => reaches(c, cx, cy)))
                continue;
            let clear = true;
            for (let yy = cy - 30; yy < cy + 30 && clear; yy++)
                for (let xx = cx - 30; xx < cx + 30 && clear; xx++)
                    clear = canvas.at(xx, yy) === 0xffffff;
            if (clear)
                return { x: cx, y: cy };
        }
    return null;
}

module.exports = {
    ROOT, picture, snap, fetch, capture, Capture, mismatches, coveredShare, findOnField, walkingGlimps, DYING,
    DISTROS, COMPUTERS, computerFor, dropPoint, carriers, liesAt, emptySpot,
};
