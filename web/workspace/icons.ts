// The workspace's icon names, mapped to the Lucide set.
import type { Component } from 'svelte';
import Calendar from '@lucide/svelte/icons/calendar';
import ChartColumn from '@lucide/svelte/icons/chart-column';
import ChevronLeft from '@lucide/svelte/icons/chevron-left';
import ChevronRight from '@lucide/svelte/icons/chevron-right';
import Cog from '@lucide/svelte/icons/cog';
import Download from '@lucide/svelte/icons/download';
import Ellipsis from '@lucide/svelte/icons/ellipsis';
import Folder from '@lucide/svelte/icons/folder';
import Keyboard from '@lucide/svelte/icons/keyboard';
import Lock from '@lucide/svelte/icons/lock';
import Moon from '@lucide/svelte/icons/moon';
import Pin from '@lucide/svelte/icons/pin';
import Plus from '@lucide/svelte/icons/plus';
import Sun from '@lucide/svelte/icons/sun';
import Timer from '@lucide/svelte/icons/timer';
import Upload from '@lucide/svelte/icons/upload';
import X from '@lucide/svelte/icons/x';

export const ICONS = {
  calendar: Calendar,
  chart: ChartColumn,
  cl: ChevronLeft,
  cr: ChevronRight,
  cog: Cog,
  download: Download,
  folder: Folder,
  more: Ellipsis,
  keyboard: Keyboard,
  lock: Lock,
  moon: Moon,
  pin: Pin,
  plus: Plus,
  sun: Sun,
  timer: Timer,
  upload: Upload,
  x: X,
} as const satisfies Record<string, Component<Record<string, unknown>>>;

export type IconName = keyof typeof ICONS;
