// Steps a desktop test takes in the page of a suite's window (`held` from
// windowForSuite): waiting for what the page shows, focusing, typing with
// real key presses, and going to a time view.
import { waitFor } from "./desktop.mjs";

export const ENTER = "\uE007";

export function pageSteps(held, timeout) {
  const until = (body, what, args = []) => waitFor(async () => held.session.execute(body, args), { timeout, what });
  const focus = (selector) => held.session.execute(`document.querySelector(arguments[0]).focus()`, [selector]);
  const type = (text) => held.session.keys(...text);
  const go = async (hash, view) => {
    await held.session.execute(`location.hash = arguments[0]`, [hash]);
    await until(`return document.querySelector('.time-page')?.dataset.view === arguments[0]`, `the ${view} view`, [view]);
  };
  /** Types a new project's name into the projects view and waits for its row. */
  const newProject = async (name) => {
    await go("#/time?view=projects", "projects");
    await focus("input[data-project-name]");
    await type(name);
    await held.session.keys(ENTER);
    await until(
      `return [...document.querySelectorAll('.projects .row .title')].some((t) => t.textContent.trim() === arguments[0])`,
      "the project",
      [name],
    );
  };
  return { until, focus, type, go, newProject };
}
