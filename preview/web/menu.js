// Menu preview: shows the screens of the QV-58 menu device in a browser, built
// from the workspace files the editor edits.
//
// Everything is read from the workspace itself (relative URLs only):
//   TXT/process.txt          home levels (fixed-column records)
//   TXT/layout.txt           ordering screen (fixed-column records)
//   TXT/菜品表.txt           dishes
//   TXT/菜品类别表.txt       categories
//   TXT/套餐表 .txt          set meals (the name the preview server maps onto 菜品套餐表.txt)
//   TXT/套餐内容表.txt       set-meal contents (mapped onto 菜品套餐内容表.txt)
//   TP/<name>                pictures
//
// All text files are GBK and every column counts bytes, so a line is cut into
// its fields on the raw bytes first and each field is decoded afterwards. The
// server sends every file as "text/html;Charset=utf-8"; nothing here relies on
// the content type.
//
// Views are addressed by the hash, so that links, the browser's back button
// and tests can all reach them:
//   #level=00001     a home level (the default view)
//   #order           the ordering screen, first category, page 1
//   #order=01/2      the ordering screen, category 01, page 2
//
// Like the device, the page reacts to its own buttons: on home levels the
// common pictures 50000 (hsy.png, to the root level) and 60000 (syj.png, one
// level up); on the ordering screen the common pictures 001 (hsy.png, back to
// the home level the ordering screen was entered from) and 003 (ydcp.png, the
// order list). A tap on a dish picture or a dish-table row orders the dish;
// the order lives in sessionStorage, so it lasts while the tab is open.
//
// While it is shown the page reads the record files and the catalogue again
// every two seconds and redraws the view when their bytes changed; when the
// server does not answer it says so in one line and goes on asking.
//
// The page's scripts, in the order index.html loads them: menu_data.js,
// menu_draw.js, menu_order.js, then this one, which draws the views and polls.
// They are plain scripts (module scripts would need a JavaScript content
// type, and the server sends every file as text/html), so their top-level
// names are shared between them.

'use strict';

// ---------------------------------------------------------------------
// Views

let renderToken = 0;
// The files the shown view was drawn from; the poll compares against them.
let shownFiles = null;

function clearStage() {
  for (const node of Array.from(stage.children)) {
    if (!node.classList.contains('server-state')) node.remove();
  }
  delete stage.dataset.skipped;
  delete stage.dataset.categories;
  delete stage.dataset.setMeals;
  delete stage.dataset.stripScroll;
}

function ready(view) {
  stage.dataset.view = view;
  stage.dataset.state = 'ready';
}

function fail(message) {
  const box = textSpan('message', message);
  stage.appendChild(box);
  stage.dataset.state = 'error';
}

// Parses the hash into a view: { level } or { category, page }.
function parseHash(hash) {
  let text;
  try {
    text = decodeURIComponent(hash.replace(/^#/, ''));
  } catch (error) {
    text = '';
  }
  let m = /^level=(\d{1,5})$/.exec(text);
  if (m) return { level: m[1].padStart(5, '0') };
  if (text === 'order') return { category: null, page: 1 };
  m = /^order=([^/]*)(?:\/(\d+))?$/.exec(text);
  if (m) return { category: m[1], page: Math.max(1, parseInt(m[2] || '1', 10)) };
  return { level: ROOT_LEVEL };
}

// Draws the view of the address from the given files.
function draw(files) {
  shownFiles = files;
  const view = parseHash(location.hash);
  if (view.level !== undefined) {
    sessionStorage.setItem('qv-last-level', view.level);
    orderListOpen = false;
    showLevel(view.level, files);
  } else {
    showOrdering(view.category, view.page, files);
  }
}

// Reads the files and draws the view of the address.
function render() {
  const token = ++renderToken;
  const view = parseHash(location.hash);
  // Remember the level the ordering screen was entered from, for its
  // hsy.png button and "返回".
  if (view.level === undefined && !location.hash.startsWith('#order=')) {
    sessionStorage.setItem('qv-ordering-from', sessionStorage.getItem('qv-last-level') || ROOT_LEVEL);
  }
  stage.dataset.state = 'loading';
  loadFiles().then((files) => {
    if (token !== renderToken) return;
    serverAnswered(true);
    draw(files);
  }).catch((error) => {
    if (token !== renderToken) return;
    if (error instanceof Offline) {
      serverAnswered(false);
      stage.dataset.state = shownFiles ? 'ready' : 'error';
      return;
    }
    console.error(error);
    clearStage();
    fail(String(error));
  });
}

// One line in a corner while the server does not answer.
function serverAnswered(online) {
  stage.dataset.server = online ? 'online' : 'offline';
  let line = stage.querySelector('.server-state');
  if (online) {
    if (line) line.remove();
    return;
  }
  if (!line) {
    line = textSpan('server-state', '预览服务已停止，服务恢复后自动更新');
    stage.appendChild(line);
  }
}

// Every two seconds: read the files again and redraw the shown view when
// any of them changed (or when the server is back after a pause).
async function poll() {
  try {
    if (stage.dataset.state !== 'loading' && !document.hidden) {
      const token = renderToken;
      const files = await loadFiles();
      serverAnswered(true);
      if (token === renderToken && stage.dataset.state !== 'loading'
          && (!shownFiles || !sameFiles(files, shownFiles))) {
        ++renderToken;
        draw(files);
        stage.dataset.redraws = String(Number(stage.dataset.redraws || 0) + 1);
      }
    }
  } catch (error) {
    if (error instanceof Offline) serverAnswered(false);
    else console.error(error);
  }
  setTimeout(poll, POLL_MS);
}

// Opens a view; the same view again is drawn anew (files may have changed).
function go(hash) {
  if (location.hash === hash) render();
  else location.hash = hash;
}

// Clicks on links to the current view would not change the hash.
stage.addEventListener('click', (event) => {
  const link = event.target.closest('a[href^="#"]');
  if (link && link.getAttribute('href') === location.hash) {
    event.preventDefault();
    render();
  }
});

async function loadStyles() {
  // A stylesheet sent as text/html is refused by the link element; apply it
  // from its text instead.
  const bytes = await fetchBytes('menu.css');
  if (!bytes) return;
  const style = document.createElement('style');
  style.textContent = new TextDecoder('utf-8').decode(bytes);
  document.head.appendChild(style);
}

window.addEventListener('hashchange', render);
stage.style.width = STAGE_WIDTH + 'px';
stage.style.height = STAGE_HEIGHT + 'px';
writeOrder(readOrder());
loadStyles().catch(() => {}).finally(() => {
  render();
  setTimeout(poll, POLL_MS);
});
