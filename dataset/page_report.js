
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('regions-data').textContent);
  var info = document.getElementById('info');
  var sides = { gt: 'ground-truth', result: 'result' };
  var other = { gt: 'result', result: 'gt' };
  function shape(side, index) {
    return document.querySelector('.region[data-side="' + side + '"][data-i="' + index + '"]');
  }
  function row(side, index) {
    return document.querySelector('.accounts tr[data-side="' + side + '"][data-i="' + index + '"]');
  }
  function clear() {
    document.querySelectorAll('.hover, .linked').forEach(function (e) {
      e.classList.remove('hover', 'linked');
    });
    info.textContent = 'Point at a region to see its account.';
  }
  function show(side, index) {
    clear();
    var r = data[side][index];
    if (!r) return;
    [shape(side, index), row(side, index)].forEach(function (e) { if (e) e.classList.add('hover'); });
    var lines = [sides[side] + ' region ' + r.position +
                 (r.id ? '  id ' + r.id : '') + (r.element ? '  ' + r.element : '') +
                 '  class ' + (r['class'] || 'none') + '  status ' + r.status];
    var facts = 'ink ' + r.ink;
    var shares = side === 'gt' ? r.resultRegions : r.groundTruthRegions;
    if (side === 'gt') facts += '  coverage ' + (r.coverage === null ? 'n/a' : r.coverage.toFixed(4)) +
                                (r.status === 'scored' && !shares.length ? '  missed' : '');
    else facts += r.falseAlarm ? '  false alarm' : '';
    lines.push(facts);
    lines.push('match ' + (r.match || 'none') + (r.links.length ? ': linked to ' + r.links.map(function (l) {
      return l.position + ' (IoU ' + l.IoU.toFixed(2) + ')';
    }).join(', ') : ''));
    var shared = shares.map(function (s) {
      [shape(other[side], s.position - 1), row(other[side], s.position - 1)].forEach(function (e) {
        if (e) e.classList.add('linked');
      });
      return s.position + ' (' + s.sharedInk + ' px)';
    });
    lines.push('shares ink with ' + sides[other[side]] + ' regions: ' + (shared.join(', ') || 'none'));
    info.textContent = lines.join('\n');
  }
  document.querySelectorAll('.region, .accounts tr[data-side]').forEach(function (e) {
    e.addEventListener('mouseenter', function () { show(e.dataset.side, Number(e.dataset.i)); });
    e.addEventListener('mouseleave', clear);
  });
  document.querySelectorAll('input[name="layer"]').forEach(function (radio) {
    radio.addEventListener('change', function () {
      document.querySelectorAll('.layer').forEach(function (g) {
        g.classList.toggle('active', g.dataset.side === radio.value);
      });
    });
  });
  clear();
})();
