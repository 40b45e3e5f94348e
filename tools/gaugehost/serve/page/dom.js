// Elements made with their properties set (text through textContent, never
// as HTML) and appended to `parent` when one is given.
export function newElement(tag, properties = {}, parent = null) {
  const element = Object.assign(document.createElement(tag), properties);
  parent?.append(element);
  return element;
}
