// Steps a desktop test takes in the page of a suite's window (`held` from
// windowForSuite): waiting for what the page shows, focusing, typing with
// real key presses, going to a time view, and letting the page come to rest.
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
  /** Waits until the page's transitions and animations that end have ended, and a frame after them. */
  const settled = async () => {
    const result = await held.session.executeAsync(`
      const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
      const ending = () => document.getAnimations()
        .filter((a) => a.playState === "running" && Number.isFinite(a.effect?.getComputedTiming().endTime));
      await frame();
      const deadline = performance.now() + arguments[0];
      for (let running = ending(); running.length > 0; running = ending()) {
        if (performance.now() > deadline) return "the page kept animating";
        await Promise.race([Promise.all(running.map((a) => a.finished.catch(() => {}))), new Promise((done) => setTimeout(done, 1000))]);
        await frame();
      }
      await frame();
      return true;`, [timeout]);
    if (result !== true) throw new Error(typeof result === "string" ? result : JSON.stringify(result));
  };
  return { until, focus, type, go, newProject, settled };
}
