// The page's side of the HTML front end: draws each dialog and message box
// that the worker describes (caption, controls at their dialog-unit places,
// check marks, the default button, mnemonics, the focus) as an accessible
// modal HTML dialog, and sends back what the user does: a key by the
// terminal's rules (Tab, Shift+Tab, Space, Enter, Escape, a mnemonic letter
// with or without Alt; the arrows move as Tab does), a click on a control, or
// Close from the caption's close button. The dialog manager in the worker
// applies them and answers with the new state.
'use strict';

const RefimportDialogs = (() => {
  const WS_BORDER = 0x00800000;
  const SS_CENTER = 0x0001;
  const MB_ICONMASK = 0x00f0;
  const IconNames = { '(X)': 'Stop', '(?)': 'Question', '(!)': 'Warning', '(i)': 'Information' };

  // The text with its mnemonic letter underlined.
  function labelNodes(text, mnemonic) {
    const label = text.replace(/\r\n?/g, '\n');
    const chars = Array.from(label);
    if (mnemonic < 0 || mnemonic >= chars.length) return [document.createTextNode(label)];
    const u = document.createElement('u');
    u.textContent = chars[mnemonic];
    return [document.createTextNode(chars.slice(0, mnemonic).join('')), u,
      document.createTextNode(chars.slice(mnemonic + 1).join(''))];
  }

  function placeAt(element, c) {
    element.style.setProperty('--x', c.x);
    element.style.setProperty('--y', c.y);
    element.style.setProperty('--w', c.cx);
    element.style.setProperty('--h', c.cy);
  }

  function shortcut(c) {
    const chars = Array.from(c.label);
    return c.mnemonic >= 0 && c.mnemonic < chars.length ? chars[c.mnemonic].toUpperCase() : null;
  }

  // A bordered text's label: the plain text just above it that starts within its width.
  function labelAbove(controls, field) {
    let best = -1, bestGap = Infinity;
    controls.forEach((c, i) => {
      if (c.kind !== 'text' || (c.style & WS_BORDER) || !c.label) return;
      const gap = field.y - (c.y + c.cy);
      if (gap < -2 || gap > 12 || c.x < field.x - 4 || c.x >= field.x + field.cx) return;
      if (gap < bestGap) { best = i; bestGap = gap; }
    });
    return best;
  }

  class DialogView {
    constructor(state, send) {
      this.window = state.window;
      this.send = send;
      const id = `dialog-${state.window}`;
      this.backdrop = document.createElement('div');
      this.backdrop.className = 'dialog-backdrop';
      const root = this.root = document.createElement('div');
      root.className = 'dialog' + (state.box ? ' message-box' : '');
      root.id = id;
      root.dataset.name = state.name;
      root.setAttribute('role', state.box ? 'alertdialog' : 'dialog');
      root.setAttribute('aria-modal', 'true');
      root.setAttribute('aria-labelledby', `${id}-caption`);

      const bar = document.createElement('div');
      bar.className = 'caption';
      const title = document.createElement('span');
      title.id = `${id}-caption`;
      title.textContent = state.caption;
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'close';
      close.tabIndex = -1;
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u00d7';
      close.addEventListener('click', (e) => { e.preventDefault(); this.act('Close'); });
      bar.append(title, close);

      const client = this.client = document.createElement('div');
      client.className = 'client';
      client.style.setProperty('--w', state.cx);
      client.style.setProperty('--h', state.cy);
      this.elements = state.controls.map((c, i) => this.makeControl(c, i, state));
      state.controls.forEach((c, i) => {
        if (c.kind === 'text' && (c.style & WS_BORDER)) {
          const label = labelAbove(state.controls, c);
          if (label >= 0) this.elements[i].setAttribute('aria-labelledby', this.elements[label].id);
        }
      });
      // Frames and white areas first, so that what lies on them stays visible.
      const background = (c) => c.kind === 'group' || c.kind === 'white';
      state.controls.forEach((c, i) => { if (background(c)) client.append(this.elements[i]); });
      state.controls.forEach((c, i) => { if (!background(c)) client.append(this.elements[i]); });
      if (state.box) {
        // The box's text is its longest static text (the other is the icon's word).
        let text = -1;
        state.controls.forEach((c, i) => {
          if (c.kind === 'text' && (text < 0 || c.label.length > state.controls[text].label.length)) text = i;
        });
        if (text >= 0) root.setAttribute('aria-describedby', this.elements[text].id);
        if (state.box.style & MB_ICONMASK) root.classList.add('icon-' + (IconNames[state.box.icon] || 'none').toLowerCase());
      }
      root.append(bar, client);
      root.addEventListener('keydown', (e) => this.onKey(e));
      // A click beside the dialog leaves the focus where it is.
      this.backdrop.addEventListener('mousedown', (e) => {
        if (e.target === this.backdrop) e.preventDefault();
      });
      this.backdrop.append(root);
      this.state = null;
      this.update(state);
    }

    makeControl(c, index, state) {
      const id = `dialog-${state.window}-c${index}`;
      let element;
      if (c.kind === 'checkbox') {
        element = document.createElement('label');
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.id = `${id}-box`;
        box.tabIndex = -1;
        const text = document.createElement('span');
        element.append(box, text);
        element.addEventListener('click', (e) => { e.preventDefault(); this.act(`Click:${index}`); });
      } else if (c.kind === 'button' || c.kind === 'default') {
        element = document.createElement('button');
        element.type = 'button';
        element.tabIndex = -1;
        element.addEventListener('click', (e) => { e.preventDefault(); this.act(`Click:${index}`); });
      } else if (c.kind === 'group') {
        element = document.createElement('fieldset');
        element.append(document.createElement('legend'));
      } else {
        element = document.createElement('div');
        if (c.kind === 'text' && (c.style & WS_BORDER)) {
          element.setAttribute('role', 'textbox');
          element.setAttribute('aria-readonly', 'true');
          element.setAttribute('aria-multiline', String(c.cy >= 16));
        }
      }
      element.id = element.id || id;
      element.classList.add('control', c.kind);
      if (c.kind === 'text' && (c.style & SS_CENTER)) element.classList.add('center');
      if (c.kind === 'text' && (c.style & WS_BORDER)) element.classList.add('field');
      // A text less than two rows high keeps to one line and may run past its edge.
      if (c.kind === 'text' && c.cy < 16) element.classList.add('one-row');
      element.dataset.index = index;
      element.dataset.id = c.id;
      placeAt(element, c);
      const key = shortcut(c);
      if (key && (c.kind === 'checkbox' || c.kind === 'button' || c.kind === 'default'))
        (c.kind === 'checkbox' ? element.querySelector('input') : element).setAttribute('aria-keyshortcuts', `${key} Alt+${key}`);
      return element;
    }

    // Texts, check marks and the focus as the dialog manager has them now.
    update(state) {
      state.controls.forEach((c, i) => {
        const old = this.state && this.state.controls[i];
        const element = this.elements[i];
        if (!old || old.label !== c.label || old.mnemonic !== c.mnemonic) {
          const target = c.kind === 'checkbox' ? element.querySelector('span')
            : c.kind === 'group' ? element.querySelector('legend') : element;
          target.replaceChildren(...labelNodes(c.label, c.mnemonic));
          if (c.kind === 'group') target.hidden = c.label === '';
        }
        if (c.kind === 'checkbox') element.querySelector('input').checked = c.check !== 0;
        const focused = i === state.focus;
        element.classList.toggle('focused', focused);
      });
      this.state = state;
      this.root.dataset.serial = (Number(this.root.dataset.serial) || 0) + 1;
      const focused = this.elements[state.focus];
      const target = focused && (focused.querySelector('input') || focused);
      if (target) {
        target.tabIndex = 0;
        target.focus({ preventScroll: true });
      } else {
        this.root.tabIndex = -1;
        this.root.focus({ preventScroll: true });
      }
      this.elements.forEach((e) => {
        const t = e.querySelector('input') || e;
        if (t !== target && (e.tagName === 'BUTTON' || e.tagName === 'LABEL')) t.tabIndex = -1;
      });
    }

    act(action) { this.send(this.window, action); }

    onKey(e) {
      if (e.ctrlKey || e.metaKey) return;
      const named = { Tab: e.shiftKey ? 'Shift+Tab' : 'Tab', Enter: 'Enter', Escape: 'Escape', ' ': 'Space',
        ArrowDown: 'Tab', ArrowRight: 'Tab', ArrowUp: 'Shift+Tab', ArrowLeft: 'Shift+Tab', F4: 'Close' };
      let action = named[e.key];
      if (!action && e.key.length === 1 && e.key > ' ' && e.key < '\u007f') action = (e.altKey ? 'Alt+' : '') + e.key;
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      this.act(action);
    }
  }

  // The open windows, bottom to top; what lies behind them is inert.
  class DialogHost {
    constructor(container, inertWhileOpen, send) {
      this.container = container;
      this.inertWhileOpen = inertWhileOpen;
      this.send = send;
      this.views = new Map();
    }

    show(state) {
      let view = this.views.get(state.window);
      if (view) {
        view.update(state);
        return;
      }
      for (const other of this.views.values()) other.backdrop.inert = true;
      view = new DialogView(state, (window, action) => this.send(window, action));
      this.views.set(state.window, view);
      this.container.append(view.backdrop);
      this.inertWhileOpen.inert = true;
      view.update(state);
    }

    close(window) {
      const view = this.views.get(window);
      if (!view) return;
      view.backdrop.remove();
      this.views.delete(window);
      const top = [...this.views.values()].pop();
      if (top) {
        top.backdrop.inert = false;
        top.update(top.state);
      } else {
        this.inertWhileOpen.inert = false;
      }
    }

    closeAll() { for (const window of [...this.views.keys()]) this.close(window); }
    get open() { return this.views.size > 0; }
  }

  return { DialogHost };
})();
