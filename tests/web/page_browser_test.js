// The page in a real browser as a player meets it: keys that are the page's and not the
// browser's, a field laid out to fit any window, zoom and phone, a game that waits for its
// player, a browser that keeps no site data, the attract game, what a finger carries.
// Headless Chromium through the DevTools protocol, with real mouse, touch and key events;
// checked on the page, its canvas and captures of the screen.
//
// Run by scripts/test.sh (the web-page stage) with the other tests in this directory.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { Browser, sleep } = require('./browser');
const field = require('./field');
const { Game } = require('./game');
const { openSite, closeSite } = require('./site');

let browser, server, site;

before(async () => {
    ({ server, url: site, browser } = await openSite());
});

after(() => closeSite({ server, browser }));

// A game in a page of its own, width x height CSS pixels at the scale; with touch, a phone's
// screen that takes fingers. Closed after the body.
async function withGame(query, options, body, from = browser) {
    const { touch, ...size } = options;
    const page = await from.newPage(size);
    if (touch) {
        await page.send('Emulation.setDeviceMetricsOverride',
            { width: size.width, height: size.height, deviceScaleFactor: size.scale || 1, mobile: true });
        await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    const game = new Game(page, site);
    try {
        await page.goto(site + query);
        assert.equal(await game.started(), 'game');
        await body(game);
    } finally {
        await page.close();
    }
}

// Where the canvas is now; Game.at places points by it.
async function placed(game) {
    game.box = await game.page.evaluate('document.getElementById("canvas").getBoundingClientRect().toJSON()');
    return game.box;
}

// In the page: the pixels (an ImageData) of a picture at an address, once it has loaded.
const PIXELS_OF = `((src) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        resolve(g.getImageData(0, 0, c.width, c.height));
    };
    img.src = src;
}))`;

// A capture of the screen, kept in the page (window.testScreen) to be measured there.
async function lookAtScreen(game, name) {
    const { data } = await game.page.send('Page.captureScreenshot', { format: 'png' });
    if (name)
        await game.save(name);
    return game.page.evaluate(`${PIXELS_OF}('data:image/png;base64,${data}').then((pixels) => {
        window.testScreen = pixels;
        return [pixels.width, pixels.height];
    })`);
}

// The pixels of the canvas that the screen capture does not show where the canvas lies,
// each canvas pixel a whole block of the screen's (a canvas enlarged factor times, or shown
// one to one): 0 when the whole field is in view, at its size and crisp. The capture may
// put the canvas a screen pixel off its box's rounding, so the best of those places counts.
function unlikeScreen(game) {
    return game.page.evaluate(`(() => {
        const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
        const screen = window.testScreen, ratio = devicePixelRatio;
        const factor = Math.round(r.width * ratio / c.width);
        if (Math.abs(r.width * ratio - factor * c.width) > 0.5)
            return 'the canvas is not shown at a whole factor: ' + r.width * ratio + ' for ' + c.width;
        const canvas = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let best = Infinity;
        for (const dy of [-1, 0, 1]) {
            for (const dx of [-1, 0, 1]) {
                const left = Math.round(r.left * ratio) + dx, top = Math.round(r.top * ratio) + dy;
                let unlike = 0;
                for (let y = 0; y < c.height && unlike < best; y += 2) {
                    for (let x = 0; x < c.width; x += 2) {
                        const sx = left + x * factor, sy = top + y * factor;
                        if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) {
                            unlike++;
                            continue;
                        }
                        const s = (sy * screen.width + sx) * 4, k = (y * c.width + x) * 4;
                        for (let d = 0; d < factor * factor; d++) {
                            const t = s + ((d / factor | 0) * screen.width + d % factor) * 4;
                            if (Math.abs(screen.data[t] - canvas[k]) > 2 || Math.abs(screen.data[t + 1] - canvas[k + 1]) > 2 ||
                                Math.abs(screen.data[t + 2] - canvas[k + 2]) > 2) {
                                unlike++;
                                break;
                            }
                        }
                    }
                }
                best = Math.min(best, unlike);
            }
        }
        return best;
    })()`);
}

// What the page shows of the game's window: the canvas and the menu titles, in CSS pixels,
// and whether each title is what the screen has at its middle (nothing covers it).
function windowBoxes(game) {
    return game.page.evaluate(`(() => {
        const page = document.documentElement;
        const titles = [...document.querySelectorAll('.menu-title')].map((b) => {
            const r = b.getBoundingClientRect();
            return { name: b.textContent, box: r.toJSON(), reachable: document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === b };
        });
        return { width: page.clientWidth, height: page.clientHeight, ratio: devicePixelRatio,
            canvas: document.getElementById('canvas').getBoundingClientRect().toJSON(), titles };
    })()`);
}

const inside = (box, width, height) => box.left >= 0 && box.top >= 0 && box.right <= width + 0.01 && box.bottom <= height + 0.01;

// The dark pixels of the screen capture in the band of the field's last rows, where the
// status line is: its text shows.
function statusLineInk(game) {
    return game.page.evaluate(`(() => {
        const r = document.getElementById('canvas').getBoundingClientRect(), screen = window.testScreen;
        const ratio = devicePixelRatio, field = GlimpwatchPage.fieldSize();
        const left = Math.ceil(r.left * ratio), right = Math.floor(r.right * ratio);
        const bottom = Math.floor(r.bottom * ratio), top = Math.ceil((r.bottom - r.height * 16 / field) * ratio);
        // Darker than the field around it by a quarter: a field shown smaller than its pixels
        // blends the text with it.
        const light = [];
        for (let y = top; y < bottom; y++)
            for (let x = left; x < right; x++) {
                const s = (y * screen.width + x) * 4;
                light.push(screen.data[s] + screen.data[s + 1] + screen.data[s + 2]);
            }
        const usual = [...light].sort((a, b) => a - b)[light.length >> 1];
        return light.filter((l) => l < usual * 0.75).length;
    })()`);
}

// Lets one tick draw the field with the pointer on it, then takes the pointer away: the
// field stands still under the paused view, its status line drawn.
async function oneTickThenAway(game) {
    await placed(game);
    await game.moveTo(game.size / 2, game.size / 2);
    assert.ok(await game.page.waitFor('/Level:/.test(document.getElementById("status").textContent)'), 'no tick drew the field');
    await game.page.moveTo(1, 1);
    await sleep(300);
}

// The menus: every title inside the viewport and not covered.
function assertMenusInView(view, what) {
    assert.equal(view.titles.length, 2, what);
    for (const t of view.titles) {
        assert.ok(inside(t.box, view.width, view.height), `${what}: the ${t.name} menu lies beyond the page: ${JSON.stringify(t.box)}`);
        assert.ok(t.reachable, `${what}: the ${t.name} menu is covered`);
    }
}

// The paused view: a dark band across the middle of the canvas holding a white line, and
// nothing moves for a while.
async function assertPaused(game, what) {
    const first = await game.capture();
    const middle = first.height >> 1;
    let white = 0;
    for (let x = 0; x < first.width; x++)
        for (let y = middle - 12; y <= middle + 12; y++)
            white += first.at(x, y) === 0xffffff;
    assert.ok(white > 100 && (first.at(1, middle) & 0xff) < 0x40, `${what}: no paused view`);
    await sleep(1000);
    assert.equal((await game.capture()).differences(first), 0, `${what}: the field moved while paused`);
}

// The game runs: the status line says the level and the field changes within a few seconds.
async function assertRuns(game, level, what) {
    assert.ok(await game.page.waitFor(`/Level:${level} /.test(document.getElementById("status").textContent)`, 3000),
        `${what}: no tick of level ${level}`);
    const first = await game.capture();
    assert.ok(await game.lookUntil((c) => c.differences(first) > 0, 3000), `${what}: the field does not move`);
}

// A finger's touch at a point of the page, moved, and lifted.
const touch = (game, type, points) => game.page.send('Input.dispatchTouchEvent', { type, touchPoints: points });

describe('the page in a real browser', () => {
    it('takes no key a browser keeps for itself, and each of its keys does what its menu says', async () => {
        // What browsers keep: anything with Ctrl, Alt or the command key (a new window or tab,
        // closing it, quitting, history, the address bar, reloading...) and these keys alone.
        const BROWSERS_OWN = ['F1', 'F3', 'F4', 'F5', 'F6', 'F7', 'F10', 'F12', 'Tab'];
        // The page's shortcuts as its menus show them and take them. F11 is the browser's full
        // screen; where the browser lets the page have it, it is the page's.
        const EXPECTED = {
            'New Game': ['N', 'n'], 'Pause Game': ['P', 'p'], 'Warp to level...': ['W', 'w'],
            'View High Scores': ['H', 'h'], 'Quit Game': ['Q', 'q'], 'Sound': ['S', 's'],
            'Full Screen': ['F', 'f F11'], 'Story of Glimpwatch': ['', null], 'Rules': ['R', 'r'],
            'About Glimpwatch': ['', null],
        };
        await withGame('?level=2', {}, async (game) => {
            const table = await game.page.evaluate(`[...document.querySelectorAll('.menu-entry')].map((e) => [
                e.querySelector('.entry-label').textContent,
                e.querySelector('.entry-key') ? e.querySelector('.entry-key').textContent : '',
                e.getAttribute('aria-keyshortcuts')])`);
            assert.deepEqual(Object.fromEntries(table.map(([label, shown, keys]) => [label, [shown, keys]])), EXPECTED);
            for (const [label, , keys] of table) {
                for (const key of keys ? keys.split(' ') : []) {
                    assert.ok(!/^(Control|Alt|Meta)\+/.test(key), `${label}: ${key} needs a key the browser keeps`);
                    assert.ok(!BROWSERS_OWN.includes(key), `${label}: ${key} is the browser's own`);
                }
            }
            // Each dialog's key opens it, with the game on and the pointer on the field;
            // Escape closes it as Cancel does.
            await placed(game);
            for (const [label, [shown]] of Object.entries(EXPECTED)) {
                if (!shown || label === 'Sound' || label === 'Full Screen')
                    continue;
                await game.moveTo(game.size / 2, game.size / 2);
                await game.page.waitFor('/Level:2 /.test(document.getElementById("status").textContent)');
                await game.page.key(shown.toLowerCase());
                assert.deepEqual(await game.openDialogs(), [label], `${shown} did not open ${label}`);
                if (label === 'Warp to level...') {
                    // Letters typed into the entry go there, whatever menu key they are.
                    for (const letter of ['n', 'q', 'h'])
                        await game.page.key(letter, { text: letter });
                    assert.equal(await game.page.evaluate('document.querySelector("dialog[open] input").value'), 'nqh');
                    assert.deepEqual(await game.openDialogs(), [label], 'a letter typed into the entry opened a dialog');
                }
                await game.page.key('Escape');
                assert.deepEqual(await game.openDialogs(), [], `Escape did not close ${label}`);
            }
            const checked = async (label) => game.page.evaluate(`[...document.querySelectorAll('.menu-entry')].find((e) =>
                e.querySelector('.entry-label').textContent === ${JSON.stringify(label)}).getAttribute('aria-checked')`);
            const sound = await checked('Sound');
            await game.page.key('s');
            assert.notEqual(await checked('Sound'), sound, 'S did not turn Sound over');
            // F shows the page full screen, and again leaves it; the field fits either way.
            await game.page.key('f');
            assert.ok(await game.page.waitFor('!!document.fullscreenElement', 3000), 'F did not show the page full screen');
            assert.equal(await checked('Full Screen'), 'true');
            await sleep(300);
            const full = await windowBoxes(game);
            assert.ok(inside(full.canvas, full.width, full.height), 'full screen: the field lies beyond the page');
            assertMenusInView(full, 'full screen');
            await game.page.key('f');
            assert.ok(await game.page.waitFor('!document.fullscreenElement', 3000), 'F did not leave full screen');
            assert.equal(await checked('Full Screen'), 'false');
            assert.deepEqual(game.page.problems, []);
        });
    });

    it('shows the whole field, its status line and both menus in every window, and follows a phone turned', async () => {
        // Window, field, and the field's size: a whole factor of the field (crisp, compared
        // pixel for pixel with the canvas), or, when even 1x does not fit, as large as fits.
        const cases = [
            { width: 1280, height: 800, scale: 1, query: '?level=1', side: 400 },
            { width: 1280, height: 1000, scale: 1, query: '?level=1', side: 800 },
            { width: 390, height: 844, scale: 3, query: '?level=1', fills: 'width', turned: { width: 844, height: 390 } },
            { width: 844, height: 390, scale: 3, query: '?level=1', fills: 'height' },
            { width: 1000, height: 900, scale: 1, query: '?size=4000&level=1', fills: 'height' },
        ];
        for (const c of cases) {
            const what = `${c.query} in ${c.width} x ${c.height} at ${c.scale}x`;
            await withGame(c.query, { width: c.width, height: c.height, scale: c.scale }, async (game) => {
                let view = await windowBoxes(game);
                assert.ok(inside(view.canvas, view.width, view.height), `${what}: the field lies beyond the page: ${JSON.stringify(view.canvas)}`);
                assertMenusInView(view, what);
                await oneTickThenAway(game);
                const name = `fit-${c.width}x${c.height}${c.query.includes('size') ? '-4000' : ''}`;
                await lookAtScreen(game, name);
                assert.ok(await statusLineInk(game) > 20, `${what}: no status line shows at the bottom of the field`);
                if (c.side) {
                    assert.equal(view.canvas.width, c.side, `${what}: the field is not at its largest whole factor`);
                    assert.equal(await unlikeScreen(game), 0, `${what}: the screen does not show the canvas whole and crisp`);
                } else if (c.fills === 'width') {
                    assert.ok(view.canvas.left < 20 && view.canvas.right > view.width - 20,
                        `${what}: the field does not take the page's width: ${JSON.stringify(view.canvas)}`);
                } else {
                    assert.ok(view.canvas.bottom > view.height - 20,
                        `${what}: the field does not take the page's height: ${JSON.stringify(view.canvas)}`);
                }
                if (c.turned) {
                    await game.page.send('Emulation.setDeviceMetricsOverride',
                        { width: c.turned.width, height: c.turned.height, deviceScaleFactor: c.scale, mobile: false });
                    await sleep(300);
                    view = await windowBoxes(game);
                    assert.ok(inside(view.canvas, view.width, view.height), `${what} turned: the field lies beyond the page`);
                    assert.ok(view.canvas.bottom > view.height - 20, `${what} turned: the field does not take the page's height`);
                    assertMenusInView(view, `${what} turned`);
                    await lookAtScreen(game, name + '-turned');
                    assert.ok(await statusLineInk(game) > 20, `${what} turned: no status line shows`);
                }
            });
        }
    });

    it('gives the canvas its size, crisp, at 150 % zoom and back at 100 %', async () => {
        // The browser's zoom: the page gets fewer CSS pixels, each more of the screen's. In
        // the large window the field shows at 2x at 100 % (the canvas enlarged) and at 1x at
        // 150 % (a canvas of two screen pixels for each of the field's, 800 of the screen's);
        // in the smaller one at 1x at 100 %, and at 150 % as large as fits (fills).
        const steps = [
            { what: '100 %', width: 1000, height: 800, ratio: 1, canvas: 400, css: 400 },
            { what: '150 %', width: 667, height: 533, ratio: 1.5, canvas: 800, fills: true },
            { what: '100 % again', width: 1000, height: 800, ratio: 1, canvas: 400, css: 400 },
            { what: '100 % large', width: 1400, height: 1100, ratio: 1, canvas: 400, css: 800 },
            { what: '150 % large', width: 933, height: 733, ratio: 1.5, canvas: 800, css: 533.33 },
            { what: '100 % large again', width: 1400, height: 1100, ratio: 1, canvas: 400, css: 800 },
        ];
        await withGame('', { width: 1000, height: 800 }, async (game) => {
            for (const step of steps) {
                await game.page.send('Emulation.setDeviceMetricsOverride',
                    { width: step.width, height: step.height, deviceScaleFactor: step.ratio, mobile: false });
                assert.ok(await game.page.waitFor(`document.getElementById('canvas').width === ${step.canvas}`, 3000),
                    `${step.what}: the canvas is not made anew at ${step.canvas} pixels`);
                await sleep(200);
                const view = await windowBoxes(game);
                await lookAtScreen(game, `zoom-${step.what.replace(/\W+/g, '-')}`);
                if (step.fills) {
                    assert.ok(inside(view.canvas, view.width, view.height) && view.canvas.bottom > view.height - 20,
                        `${step.what}: the canvas does not take the page's height: ${JSON.stringify(view.canvas)}`);
                    continue;
                }
                assert.ok(Math.abs(view.canvas.width - step.css) < 0.5,
                    `${step.what}: the canvas shows ${view.canvas.width} CSS pixels wide, not ${step.css}`);
                assert.equal(await unlikeScreen(game), 0, `${step.what}: the screen does not show the canvas whole and crisp`);
            }
            assert.deepEqual(game.page.problems, []);
        });
    });

    it('starts a game paused while the pointer is away, and runs it once the player comes onto the field', async () => {
        await withGame('?level=40', {}, async (game) => {
            await placed(game);
            // Loaded with the pointer never on the field: nothing runs.
            await assertPaused(game, 'loaded with the pointer away');
            await game.moveTo(game.size / 2, game.size / 2);
            await assertRuns(game, 40, 'the pointer on the field');
            // N and Enter with the pointer beside the field: the new game waits.
            await game.page.moveTo(2, 2);
            await game.page.key('n');
            assert.deepEqual(await game.openDialogs(), ['New Game']);
            await game.page.key('Enter', { code: 'Enter', text: '\r' });
            assert.deepEqual(await game.openDialogs(), []);
            await assertPaused(game, 'a new game with the pointer away');
            await game.save('paused-start');
            await game.moveTo(game.size / 2, game.size / 2);
            await assertRuns(game, 1, 'the new game, the pointer on the field');
            // Another tab comes to the front: this one is hidden, and its game pauses.
            const { targetInfo } = await browser.send('Target.getTargetInfo', { targetId: game.page.targetId });
            const other = await browser.send('Target.createTarget',
                { url: 'about:blank', browserContextId: targetInfo.browserContextId });
            await browser.send('Target.activateTarget', { targetId: other.targetId });
            assert.ok(await game.page.waitFor('document.visibilityState === "hidden"', 3000), 'the page never went hidden');
            await browser.send('Target.closeTarget', { targetId: other.targetId });
            await browser.send('Target.activateTarget', { targetId: game.page.targetId });
            assert.ok(await game.page.waitFor('document.visibilityState === "visible"', 3000));
            await assertPaused(game, 'back from a hidden tab, the pointer not yet moved');
            await game.moveTo(game.size / 2 + 10, game.size / 2);
            await assertRuns(game, 1, 'back from a hidden tab, the pointer on the field');
            assert.deepEqual(game.page.problems, []);
        });
    });

    it('with touch, starts a game paused until the first touch on the field', async () => {
        await withGame('?level=40', { width: 390, height: 844, scale: 3, touch: true }, async (game) => {
            await placed(game);
            await assertPaused(game, 'a phone, no touch yet');
            await game.tap(game.size / 2, game.size - 30);
            await assertRuns(game, 40, 'a phone, after a touch on the field');
        });
    });

    it('shows what a finger carries in colour, above the finger', async () => {
        await withGame('?level=1', { width: 390, height: 844, scale: 3, touch: true }, async (game) => {
            await placed(game);
            await game.tap(game.size / 2, game.size - 30);
            await game.page.waitFor('/Level:1 /.test(document.getElementById("status").textContent)');
            // The bucket, in the field's top-left corner, carried to the middle.
            const from = game.at(10, 10), to = game.at(game.size / 2, game.size / 2);
            await touch(game, 'touchStart', [from]);
            await touch(game, 'touchMove', [{ x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 }]);
            await touch(game, 'touchMove', [to]);
            await sleep(100);
            const carried = await game.page.evaluate(`(() => {
                const img = document.getElementById('carried');
                if (img.hidden)
                    return null;
                return ${PIXELS_OF}(img.src).then(({ data: d }) => {
                    let coloured = 0;
                    for (let i = 0; i < d.length; i += 4)
                        coloured += d[i + 3] > 0 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 40;
                    return { box: img.getBoundingClientRect().toJSON(), coloured };
                });
            })()`);
            await game.save('carried');
            await touch(game, 'touchEnd', []);
            assert.ok(carried, 'nothing shows what the finger carries');
            assert.ok(carried.coloured > 20, 'what the finger carries shows without its colours');
            assert.ok(carried.box.bottom < to.y - 10, `it shows under the finger: ${JSON.stringify(carried.box)} for ${JSON.stringify(to)}`);
            assert.ok(Math.abs((carried.box.left + carried.box.right) / 2 - to.x) < 2, 'it is not centred over the finger');
            assert.equal(await game.page.evaluate('document.getElementById("carried").hidden'), true, 'it stays after the finger lifts');
        });
    });

    it('ends the attract game at any key, "a" too', async () => {
        await withGame('', {}, async (game) => {
            const logo = field.picture('logo');
            const x = (game.size - logo.width) >> 1, y = (game.size - logo.height) >> 1;
            // What the page's idle timer reports after 30 s without input.
            await game.page.evaluate('Module._glimpwatch_player_idle()');
            const first = await game.capture();
            assert.ok(await game.lookUntil((c) => c.differences(first) > 0, 3000), 'no attract game plays');
            await game.save('attract');
            await game.page.key('a', { text: 'a' });
            assert.ok(await game.lookUntil((c) => field.mismatches(c, logo, x, y) === 0, 3000), 'the attract game went on after "a"');
            const title = await game.capture();
            await sleep(600);
            assert.equal((await game.capture()).differences(title), 0, 'the field moves after the attract game ended');
            assert.deepEqual(await game.openDialogs(), []);
        });
    });
});

describe('the page where the browser keeps no site data', () => {
    let blocked;

    before(async () => {
        // Cookies and site data blocked, as a player sets it in the browser's settings.
        blocked = await Browser.launch({ preferences: { profile: { default_content_setting_values: { cookies: 2 } } } });
    });

    after(async () => {
        await blocked.close();
    });

    it('says once, on the page, that nothing can be kept, and plays on', async () => {
        await withGame('?level=2', {}, async (game) => {
            assert.match(await game.page.evaluate('String((() => { try { return localStorage.length; } catch (e) { return e.name; } })())'),
                /SecurityError/, 'the browser keeps site data after all');
            const notices = () => game.page.evaluate(`[...document.querySelectorAll('.notice')].filter((n) => !n.hidden)
                .map((n) => n.querySelector('.notice-text').textContent)`);
            const shown = await notices();
            assert.equal(shown.length, 1);
            assert.match(shown[0], /keeps no data/);
            await game.save('nothing-kept');
            const view = await windowBoxes(game);
            assert.ok(inside(view.canvas, view.width, view.height), 'the notice pushes the field beyond the page');
            await placed(game);
            await game.moveTo(game.size / 2, game.size / 2);
            await assertRuns(game, 2, 'with no site data');
            // Its OK takes it away; a setting changed later says nothing more.
            await game.page.click(...await game.page.evaluate(`(() => {
                const r = document.querySelector('.notice button').getBoundingClientRect();
                return [r.x + r.width / 2, r.y + r.height / 2];
            })()`));
            await game.page.key('s');
            assert.deepEqual(await notices(), []);
            assert.deepEqual(game.page.problems, []);
        }, blocked);
    });
});
