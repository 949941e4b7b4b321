// The page offline and small, in a real browser (headless Chromium through the DevTools
// protocol): after one visit it loads and plays with the network cut off (DevTools' network
// emulation), the browser finds it installable, and what it fetches before its first frame
// and the whole site stay within their budgets, gzip -9 of each file as a web server would
// send it. The sounds come only once the player acts with sound on.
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
const { sleep } = require('./browser');
const field = require('./field');
const { Game } = require('./game');
const { serve } = require('../../scripts/web_server');
const { SITE, openSite, closeSite } = require('./site');

// Bytes, gzip -9 of each file (KB as the budgets count them: 1024 bytes).
const BEFORE_FIRST_FRAME = 160 * 1024;
const WHOLE_SITE = 250 * 1024;

let browser, server, site;

before(async () => {
    ({ server, url: site, browser } = await openSite());
});

after(async () => {
    await closeSite({ server, browser });
});

// The site's file that an address of it names, gzip -9.
function gzipped(file) {
    return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

function siteFile(url) {
    let name = decodeURIComponent(new URL(url).pathname);
    if (name.endsWith('/'))
        name += 'index.html';
    return path.join(SITE, name);
}

// Every file below the site.
function siteFiles(dir = SITE) {
    return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
        e.isDirectory() ? siteFiles(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}

// The page's fetches so far: address and when it ended (ms from navigation start).
function fetched(game) {
    return game.page.evaluate(`[{ name: location.href, responseEnd: 0 },
        ...performance.getEntriesByType('resource').map((e) => ({ name: e.name, responseEnd: e.responseEnd }))]`);
}

describe('the page offline and within its budget', () => {
    it('after one visit loads and plays with no network, and is installable', async () => {
        const game = await Game.open(browser, site, '?level=5');
        try {
            assert.ok(await game.page.waitFor(`navigator.serviceWorker.ready.then(() =>
                !!navigator.serviceWorker.controller)`, 15000), 'no service worker keeps the site');
            const errors = (await game.page.send('Page.getInstallabilityErrors')).installabilityErrors
                .map((e) => e.errorId)
                // Each test page has a browser context of its own, which is one for incognito.
                .filter((id) => id !== 'in-incognito');
            assert.deepEqual(errors, [], 'the browser would not offer to install the page');

            await game.page.send('Network.enable');
            await game.page.send('Network.emulateNetworkConditions',
                { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
            assert.equal(await game.reload(), 'game', 'the page does not load offline');
            await game.moveTo(game.size / 2, game.size / 2);
            assert.ok(await game.page.waitFor('/Level:5 /.test(document.getElementById("status").textContent)', 5000),
                'no level is played offline');
            const first = await game.capture();
            await sleep(800);
            assert.ok((await game.capture()).differences(first) > 0, 'nothing moves offline');
            // The sounds, fetched at the first key with sound on, come from the cache too.
            await game.page.key('p');
            await game.page.key('Escape');
            assert.ok(await game.page.waitFor(`performance.getEntriesByType('resource')
                .filter((e) => e.name.endsWith('.opus')).length === 8`, 5000), 'the sounds were not fetched offline');
            await game.save('offline');
            assert.deepEqual(game.page.problems, []);
        } finally {
            await game.close();
        }
    });

    it('fetches under 160 KB before its first frame and no sound until the player acts, and is under 250 KB whole', async () => {
        const whole = siteFiles().reduce((sum, file) => sum + gzipped(file), 0);
        assert.ok(whole < WHOLE_SITE, `the whole site is ${whole} bytes gzipped`);
        const game = await Game.open(browser, site, '');
        try {
            const firstFrame = await game.page.evaluate(
                "performance.getEntriesByName('glimpwatch-first-frame')[0].startTime");
            const early = (await fetched(game)).filter((e) => e.responseEnd <= firstFrame);
            const bytes = early.reduce((sum, e) => sum + gzipped(siteFile(e.name)), 0);
            const list = early.map((e) => `${new URL(e.name).pathname} ${gzipped(siteFile(e.name))}`).join(', ');
            assert.ok(bytes < BEFORE_FIRST_FRAME, `${bytes} bytes before the first frame: ${list}`);
            await sleep(500);
            assert.deepEqual((await fetched(game)).filter((e) => e.name.endsWith('.opus')), [],
                'sounds were fetched before the player acted');
            // The first key with sound on brings them.
            await game.page.key('p');
            assert.ok(await game.page.waitFor(`performance.getEntriesByType('resource')
                .filter((e) => e.name.endsWith('.opus')).length === 8`, 5000), 'no sound was fetched at the first key');
            assert.deepEqual(game.page.problems, []);
        } finally {
            await game.close();
        }
    });
    it('a new build replaces the kept files whole, its cache named anew', async () => {
        // A copy of the site, served on its own, that a new build then changes.
        const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'glimpwatch-site-'));
        fs.cpSync(SITE, copy, { recursive: true });
        const { server: copyServer, url } = await serve(copy);
        const game = await Game.open(browser, url, '');
        try {
            assert.ok(await game.page.waitFor(`navigator.serviceWorker.ready.then(() =>
                !!navigator.serviceWorker.controller)`, 15000), 'no service worker keeps the site');
            const [before] = await game.page.evaluate('caches.keys()');
            // The new build: a file changes, and the build writes its service worker again.
            const worker = fs.readFileSync(path.join(copy, 'service_worker.js'), 'utf8');
            const files = /const FILES = \[(.*)\];/.exec(worker)[1].split(', ').map((f) => f.slice(1, -1))
                .filter((f) => f !== './');
            fs.appendFileSync(path.join(copy, 'page.css'), '\n/* the new build */\n');
            execFileSync('cmake', [`-DSITE=${copy}`, `-DFILES=${files.join(',')}`,
                `-DTEMPLATE=${path.join(field.ROOT, 'gui', 'web', 'service_worker.js.in')}`,
                '-P', path.join(field.ROOT, 'gui', 'web', 'site_version.cmake')]);
            // The visit after it finds the new worker, which keeps the new files alone.
            assert.equal(await game.reload(), 'game');
            const after = await game.page.waitFor(`caches.keys().then((k) => k.length === 1 &&
                k[0] !== ${JSON.stringify(before)} && k[0])`, 15000);
            assert.ok(after, `the cache ${before} was not replaced by one of the new build`);
            assert.equal(await game.reload(), 'game');
            assert.match(await game.page.evaluate("fetch('page.css').then((r) => r.text())"), /the new build/);
            assert.deepEqual(game.page.problems, []);
        } finally {
            await game.close();
            copyServer.close();
            fs.rmSync(copy, { recursive: true, force: true });
        }
    });
});
