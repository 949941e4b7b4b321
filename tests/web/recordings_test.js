// Recorded games on the page, in a real browser (headless Chromium through the DevTools
// protocol, real mouse and key events): kept across a reload, shared by link and by file,
// and one format with the desktop program, whose --check-replay gives the same final line
// as the page shows. The desktop program is GLIMPWATCH_DESKTOP (build-test/glimpwatch by
// default); without it the tests that need it are skipped.
//
// Run by scripts/test.sh (the web-page stage) as: node --test tests/web/*_test.js, with
// GLIMPWATCH_SITE naming the built site (build-web/site by default).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, it } = require('node:test');
const { Browser, sleep } = require('./browser');
const field = require('./field');
const { Game } = require('./game');
const { openSite, closeSite } = require('./site');

const DESKTOP = process.env.GLIMPWATCH_DESKTOP || path.join(field.ROOT, 'build-test', 'glimpwatch');
const DEMO = path.join(field.ROOT, 'replays', 'demo.replay');

let browser, server, site, scratch;

before(async () => {
    ({ server, url: site, browser } = await openSite());
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'glimpwatch-recordings-'));
});

after(async () => {
    await closeSite({ server, browser });
    fs.rmSync(scratch, { recursive: true, force: true });
});

// The desktop program's final line for a recording file: "Final score: N at level L".
function desktopFinalLine(file) {
    return execFileSync(DESKTOP, ['--check-replay', file], { encoding: 'utf8', env: { ...process.env, DISPLAY: '' } })
        .trim();
}

// The recording a link carries.
function recordingIn(link) {
    const data = link.slice(link.indexOf('#replay=') + '#replay='.length);
    return zlib.inflateRawSync(Buffer.from(data, 'base64url')).toString('utf8');
}

const FINAL_LINE = /Final score: -?\d+ at level \d+/;

async function finalLine(game) {
    const m = FINAL_LINE.exec(await game.dialogText('End Game'));
    return m ? m[0] : null;
}

// Watches the recording that plays at 8x, taking the Score dialog of every level won as a
// player would, until the End Game dialog comes: its final line, or null.
async function watchToTheEnd(game, timeoutMs = 60000) {
    for (let k = 0; k < 3; k++)
        await game.page.key('+', { text: '+' });
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
        const open = await game.openDialogs();
        if (open.includes('End Game'))
            return finalLine(game);
        if (open.includes('Score'))
            await game.pressButton('OK');
        await sleep(100);
    }
    return null;
}

// The High Scores dialog, through the menu.
async function showHighScores(game) {
    await game.openMenu('Game');
    await game.chooseEntry('View High Scores');
    assert.ok(await game.waitForDialog('View High Scores'), 'no High Scores dialog');
}

// Clicks walking Glimps on the running field until the score is above 0.
async function scoreSomething(game) {
    for (let attempt = 0; attempt < 30; attempt++) {
        const glimps = field.walkingGlimps(await game.capture());
        if (glimps.length)
            await game.click(glimps[0].cx, glimps[0].cy);
        else
            await game.moveTo(game.size / 2, game.size - 30);
        if (await game.score() > 0)
            return true;
        await sleep(100);
    }
    return false;
}

// The element's middle in the page, for the mouse.
async function middleOf(game, selector) {
    return game.page.evaluate(`(() => {
        const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
}

async function clickOn(game, selector) {
    const p = await middleOf(game, selector);
    await game.page.click(p.x, p.y);
}

// Downloads of the page go to dir.
async function downloadsTo(page, dir) {
    const { targetInfo } = await page.browser.send('Target.getTargetInfo', { targetId: page.targetId });
    await page.browser.send('Browser.setDownloadBehavior',
        { behavior: 'allow', downloadPath: dir, browserContextId: targetInfo.browserContextId });
}

async function fileAppears(dir, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
        const done = fs.readdirSync(dir).filter((name) => !name.endsWith('.crdownload'));
        if (done.length)
            return path.join(dir, done[0]);
        await sleep(100);
    }
    return null;
}

describe('recorded games on the page', () => {
    it('plays a desktop recording, opened from a file or dropped on the page, to the desktop\'s final line', async (t) => {
        if (!fs.existsSync(DESKTOP)) {
            t.skip(`no desktop program at ${DESKTOP}`);
            return;
        }
        const expected = desktopFinalLine(DEMO);
        assert.match(expected, FINAL_LINE);
        const game = await Game.open(browser, site, '');
        try {
            await showHighScores(game);
            const { root } = await game.page.send('DOM.getDocument', {});
            const { nodeId } = await game.page.send('DOM.querySelector',
                { nodeId: root.nodeId, selector: 'dialog[open] input[type=file]' });
            await game.page.send('DOM.setFileInputFiles', { nodeId, files: [DEMO] });
            assert.ok(await game.page.waitFor('!document.querySelector("dialog[open]")', 3000),
                'the dialog stayed up after a recording was opened');
            assert.ok(await game.page.waitFor('/Level:1 /.test(document.getElementById("status").textContent)', 3000),
                'the recording opened does not play');
            await game.save('recording-opened');
            assert.equal(await watchToTheEnd(game), expected, 'the page ends the desktop\'s recording elsewhere');
            await game.save('recording-opened-end');
            await game.pressButton('Nuts!');

            // Dropped on the page, it plays as well.
            await game.page.waitFor('!document.querySelector("dialog[open]")', 3000);
            const before = await game.status();
            for (const type of ['dragEnter', 'dragOver', 'drop']) {
                await game.page.send('Input.dispatchDragEvent', {
                    type, x: game.box.x + 50, y: game.box.y + 50,
                    data: { items: [], files: [DEMO], dragOperationsMask: 1 },
                });
            }
            assert.ok(await game.page.waitFor(`document.getElementById("status").textContent !== ${JSON.stringify(before)}
                && /Level:1 /.test(document.getElementById("status").textContent)`, 3000),
                'a recording dropped on the page does not play');
            await game.page.key('Escape');
            assert.deepEqual(game.page.problems, []);
        } finally {
            await game.close();
        }
    });

    it('keeps a game played on the page across a reload, saves it for the desktop, and its link plays it in a fresh profile', async (t) => {
        const game = await Game.open(browser, site, '?level=40');
        let link, saved, line;
        try {
            await game.moveTo(game.size / 2, game.size / 2);
            assert.ok(await scoreSomething(game), 'no Glimp could be whacked');
            // Nobody defends the network: level 40 is lost within some 80 ticks.
            await game.moveTo(game.size / 2, game.size - 30);
            assert.ok(await game.waitForDialog('End Game', 45000), 'the game was never lost');
            line = await finalLine(game);
            assert.match(line, /at level 40$/);

            await clickOn(game, 'dialog[open] .share-bar button');
            link = await game.page.waitFor(`document.querySelector('dialog[open] .share-link').value`, 5000);
            assert.ok(link && link.startsWith(site + '?size=400#replay='), `no link to the game: ${link}`);
            await game.save('end-game-link');
            const downloads = path.join(scratch, 'downloads');
            fs.mkdirSync(downloads);
            await downloadsTo(game.page, downloads);
            await clickOn(game, 'dialog[open] .share-bar button:nth-of-type(2)');
            saved = await fileAppears(downloads);
            assert.ok(saved, '"Save recording..." saved no file');
            assert.match(path.basename(saved), /\.replay$/);

            await game.pressButton('Nuts!');
            assert.ok(await game.waitForDialog('Enter Name'), 'no name was asked for');
            await game.page.type('Sharer');
            await game.page.key('Enter', { code: 'Enter', text: '\r' });
            assert.ok(await game.waitForDialog('View High Scores'));
            await game.pressButton('OK');

            // After a reload the table still offers the game to watch, and to share; the page
            // stores its recordings in the background, and is let finish first.
            assert.ok(await game.page.waitFor('Module.glimpwatchKept && !Module.glimpwatchKept.busy', 5000),
                'the page never finished storing its recordings');
            assert.equal(await game.reload(), 'game');
            await showHighScores(game);
            const offered = await game.page.evaluate(`({
                watch: [...document.querySelectorAll('dialog[open] .choice')].map((b) => b.textContent),
                share: [...document.querySelectorAll('dialog[open] .share-pick option')].map((o) => o.textContent) })`);
            assert.deepEqual(offered, { watch: ['#1'], share: ['#1'] }, 'the recording is gone after a reload');
            await game.save('high-scores-after-reload');
            await clickOn(game, 'dialog[open] .share-choices button');
            const again = await game.page.waitFor(`document.querySelector('dialog[open] .share-link').value`, 5000);
            // The same game, now with the name entered for the table.
            const named = recordingIn(again);
            assert.match(named, /\nname Sharer\n/);
            assert.equal(named.replace('\nname Sharer\n', '\n'), recordingIn(link),
                'the table shares another game than the End Game dialog did');
            assert.deepEqual(game.page.problems, []);
        } finally {
            await game.close();
        }

        if (fs.existsSync(DESKTOP))
            assert.equal(desktopFinalLine(saved), line, 'the desktop replays the page\'s recording to another end');
        else
            t.diagnostic(`no desktop program at ${DESKTOP}: the saved recording was not replayed there`);

        const fresh = await Browser.launch();
        try {
            const watcher = await Game.open(fresh, link, '');
            try {
                assert.equal(await watchToTheEnd(watcher), line, 'the link plays another game');
                await watcher.save('linked-end');
                assert.equal(await watcher.page.evaluate('location.hash'), '', 'the link\'s recording stays in the address');
                assert.deepEqual(watcher.page.problems, []);
            } finally {
                await watcher.close();
            }
        } finally {
            await fresh.close();
        }
    });
    it('says why a damaged link, or a file that is no recording, does not play, and goes on', async () => {
        const junk = path.join(scratch, 'notes.replay');
        fs.writeFileSync(junk, 'shopping list\n');
        const other = path.join(scratch, 'other.replay');
        fs.writeFileSync(other, fs.readFileSync(DEMO, 'utf8').replace(/^glimpwatch-recording \d+/, 'glimpwatch-recording 999'));
        const cases = [
            ['#replay=not-a-recording', null, /holds no recording/],
            ['', junk, /notes\.replay: not a Glimpwatch recording/],
            ['', other, /other\.replay: recorded by another version/],
        ];
        for (const [fragment, file, said] of cases) {
            const game = await Game.open(browser, site + fragment, '');
            try {
                if (file) {
                    await showHighScores(game);
                    const { root } = await game.page.send('DOM.getDocument', {});
                    const { nodeId } = await game.page.send('DOM.querySelector',
                        { nodeId: root.nodeId, selector: 'dialog[open] input[type=file]' });
                    await game.page.send('DOM.setFileInputFiles', { nodeId, files: [file] });
                }
                const notice = await game.page.waitFor(`(document.getElementById('share-notice') || {}).textContent`, 5000);
                assert.match(notice || '', said, `${fragment || file}: the page says "${notice}"`);
                // Nothing is watched: the title screen stays, and the game can be played.
                assert.equal(await game.page.evaluate('document.getElementById("status").textContent'), '');
                await game.save('refused-' + (file ? path.basename(file, '.replay') : 'link'));
                assert.deepEqual(game.page.problems, []);
            } finally {
                await game.close();
            }
        }
    });
});
