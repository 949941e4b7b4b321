// The built site for a browser test file: GLIMPWATCH_SITE (build-web/site by default),
// served on 127.0.0.1, and a headless Chromium with a fresh profile to play it in.
'use strict';

const path = require('node:path');
const { Browser } = require('./browser');
const field = require('./field');
const { serve } = require('../../scripts/web_server');

const SITE = process.env.GLIMPWATCH_SITE || path.join(field.ROOT, 'build-web', 'site');

// Serves the site and starts the browser: { server, url, browser }.
async function openSite() {
    const { server, url } = await serve(SITE);
    return { server, url, browser: await Browser.launch() };
}

async function closeSite({ server, browser }) {
    await browser.close();
    server.close();
}

module.exports = { SITE, openSite, closeSite };
