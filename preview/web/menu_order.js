// Menu preview, the guest's order and the order list.

'use strict';

// ---------------------------------------------------------------------
// The guest's order: [{ id: [bytes of the dish or set-meal id], qty }] in
// sessionStorage. Names, prices and units are taken from the catalogue
// whenever the list is drawn.

const ORDER_KEY = 'qv-order';
let orderListOpen = false;
let lastCatalogue = null;

function readOrder() {
  try {
    const list = JSON.parse(sessionStorage.getItem(ORDER_KEY) || '[]');
    return Array.isArray(list) ? list.filter((e) => Array.isArray(e.id) && e.qty > 0) : [];
  } catch (error) {
    return [];
  }
}

function writeOrder(list) {
  sessionStorage.setItem(ORDER_KEY, JSON.stringify(list.filter((e) => e.qty > 0)));
  stage.dataset.ordered = String(list.reduce((n, e) => n + e.qty, 0));
}

function changeOrder(id, delta) {
  const list = readOrder();
  const key = Array.from(id);
  const entry = list.find((e) => sameBytes(e.id, key));
  if (entry) entry.qty += delta;
  else if (delta > 0) list.push({ id: key, qty: delta });
  writeOrder(list);
  const counter = stage.querySelector('[data-nav="ordered"]');
  if (counter) counter.textContent = orderedText();
  if (orderListOpen && lastCatalogue) drawOrderList(lastCatalogue);
}

function addToOrder(id) {
  changeOrder(id, 1);
}

function clearOrder() {
  writeOrder([]);
  changeOrder(new Uint8Array(), 0);
}

function orderedText() {
  return '已点 ' + readOrder().reduce((n, e) => n + e.qty, 0);
}

function priceValue(text) {
  const value = Number(text.trim());
  return Number.isFinite(value) ? value : 0;
}

function money(value) {
  return String(Number(value.toPrecision(15)));
}

function openOrderList() {
  orderListOpen = true;
  if (lastCatalogue) drawOrderList(lastCatalogue);
}

function closeOrderList() {
  orderListOpen = false;
  const panel = stage.querySelector('.order-list');
  if (panel) panel.remove();
}

// The order list over the ordering screen: one line per dish with its
// price and unit, − quantity +, the line's amount; the total below.
function drawOrderList(catalogue) {
  const earlier = stage.querySelector('.order-list');
  if (earlier) earlier.remove();
  const panel = document.createElement('div');
  panel.className = 'order-list';
  const title = textSpan('title', '已点菜品');
  panel.appendChild(title);
  const lines = document.createElement('div');
  lines.className = 'lines';
  let total = 0;
  for (const entry of readOrder()) {
    const id = new Uint8Array(entry.id);
    const item = catalogue.lookUp(id);
    const price = priceValue(item.price);
    total += price * entry.qty;
    const line = document.createElement('div');
    line.className = 'line';
    line.dataset.dishId = decode(id);
    line.appendChild(textSpan('name', item.name.trim()));
    line.appendChild(textSpan('price', formatPrice(item.price) + '元/' + item.unit.trim()));
    const minus = document.createElement('button');
    minus.type = 'button';
    minus.className = 'minus';
    minus.textContent = '−';
    minus.addEventListener('click', () => changeOrder(id, -1));
    const plus = document.createElement('button');
    plus.type = 'button';
    plus.className = 'plus';
    plus.textContent = '+';
    plus.addEventListener('click', () => changeOrder(id, 1));
    line.appendChild(minus);
    line.appendChild(textSpan('qty', String(entry.qty)));
    line.appendChild(plus);
    line.appendChild(textSpan('amount', money(price * entry.qty) + '元'));
    lines.appendChild(line);
  }
  if (!lines.children.length) lines.appendChild(textSpan('empty', '还没有点菜'));
  panel.appendChild(lines);
  const foot = document.createElement('div');
  foot.className = 'foot';
  const sum = textSpan('total', '合计 ' + money(total) + '元');
  sum.dataset.total = money(total);
  foot.appendChild(sum);
  for (const [cls, text, action] of [['clear', '清空', clearOrder], ['close', '返回点菜', closeOrderList]]) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = cls;
    button.textContent = text;
    button.addEventListener('click', action);
    foot.appendChild(button);
  }
  panel.appendChild(foot);
  stage.appendChild(panel);
}
