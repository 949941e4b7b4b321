// The page in the player's language: ?lang= chooses it, else the browser's languages; the
// menus, the dialogs and the page's own texts come from the same catalogues as the desktop's,
// right to left in Hebrew with the field never mirrored, and English where no catalogue fits.
//
// Run by scripts/test.sh (the web-page stage) with the other tests in this directory.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { Game } = require('./game');
const { openSite, closeSite } = require('./site');

let opened, browser, site;

before(async () => {
    opened = await openSite();
    ({ browser, url: site } = opened);
});

after(async () => {
    await closeSite(opened);
});

// A page whose browser prefers the languages given (Accept-Language and navigator.languages).
async function openIn(query, languages) {
    const page = await browser.newPage();
    if (languages) {
        const { userAgent } = await page.send('Browser.getVersion');
        await page.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: languages });
    }
    const game = new Game(page, site);
    await page.goto(site + query);
    assert.equal(await game.started(), 'game');
    return game;
}

const menuTitles = (game) => game.page.evaluate(`[...document.querySelectorAll('.menu-title')].map((e) => e.textContent)`);

describe('the page in the player\'s language', () => {
    it('speaks the language of ?lang=, whatever the browser prefers, and the browser\'s own without it', async () => {
        const cases = [
            { query: '?lang=de', languages: 'ja', menus: ['Spiel', 'Info'], entry: 'Neues Spiel', buttons: ['OK', 'Abbrechen'] },
            { query: '', languages: 'ja-JP,ja', menus: ['ゲーム', '情報'], entry: '新しいゲーム', buttons: ['OK', 'キャンセル'] },
            { query: '', languages: 'pt-BR', menus: ['Jogo', 'Info'], entry: 'Novo jogo', buttons: ['OK', 'Cancelar'] },
            { query: '', languages: 'en-GB,de', menus: ['Game', 'Info'], entry: 'New Game', buttons: ['OK', 'Cancel'] },
            { query: '?lang=xx', languages: 'fr-CA', menus: ['Jeu', 'Info'], entry: 'Nouvelle partie', buttons: ['OK', 'Annuler'] },
        ];
        for (const c of cases) {
            const game = await openIn(c.query, c.languages);
            try {
                assert.deepEqual(await menuTitles(game), c.menus, `${c.query} ${c.languages}`);
                await game.openMenu(c.menus[0]);
                await game.chooseEntry(c.entry);
                assert.ok(await game.waitForDialog(c.entry), `${c.query} ${c.languages}: no dialog "${c.entry}"`);
                const buttons = await game.page.evaluate(
                    `[...document.querySelector('dialog[open]').querySelectorAll('button')].map((b) => b.textContent)`);
                assert.deepEqual(buttons, c.buttons, `${c.query} ${c.languages}`);
                await game.save(`language-${(c.query || c.languages).replace(/[^a-zA-Z0-9]+/g, '-')}`);
            } finally {
                await game.page.close();
            }
        }
    });

    it('reads right to left in Hebrew, the field and its status line not mirrored', async () => {
        const game = await openIn('?lang=he');
        try {
            const look = await game.page.evaluate(`({
                dir: document.documentElement.dir,
                field: getComputedStyle(document.querySelector('.field')).direction,
                menus: [...document.querySelectorAll('.menu-title')].map((e) => e.textContent)
            })`);
            assert.deepEqual(look, { dir: 'rtl', field: 'ltr', menus: ['משחק', 'מידע'] });
            await game.openMenu('מידע');
            await game.chooseEntry('חוקים');
            assert.ok(await game.waitForDialog('חוקים'));
            await game.save('language-he-rules');
        } finally {
            await game.page.close();
        }
    });
});
