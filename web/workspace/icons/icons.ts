// The workspace's icon names, mapped to the Lucide set.
import type { Component } from 'svelte';
import ArrowDownUp from '@lucide/svelte/icons/arrow-down-up';
import Calendar from '@lucide/svelte/icons/calendar';
import CalendarClock from '@lucide/svelte/icons/calendar-clock';
import ChartColumn from '@lucide/svelte/icons/chart-column';
import ChevronDown from '@lucide/svelte/icons/chevron-down';
import ChevronLeft from '@lucide/svelte/icons/chevron-left';
import ChevronRight from '@lucide/svelte/icons/chevron-right';
import ChevronUp from '@lucide/svelte/icons/chevron-up';
import Cog from '@lucide/svelte/icons/cog';
import Copy from '@lucide/svelte/icons/copy';
import Download from '@lucide/svelte/icons/download';
import Ellipsis from '@lucide/svelte/icons/ellipsis';
import Folder from '@lucide/svelte/icons/folder';
import FolderPlus from '@lucide/svelte/icons/folder-plus';
import Keyboard from '@lucide/svelte/icons/keyboard';
import Lock from '@lucide/svelte/icons/lock';
import Maximize2 from '@lucide/svelte/icons/maximize-2';
import Minimize2 from '@lucide/svelte/icons/minimize-2';
import Moon from '@lucide/svelte/icons/moon';
import PanelLeft from '@lucide/svelte/icons/panel-left';
import Pencil from '@lucide/svelte/icons/pencil';
import Pin from '@lucide/svelte/icons/pin';
import Plus from '@lucide/svelte/icons/plus';
import Receipt from '@lucide/svelte/icons/receipt';
import RotateCcw from '@lucide/svelte/icons/rotate-ccw';
import Search from '@lucide/svelte/icons/search';
import Sun from '@lucide/svelte/icons/sun';
import Timer from '@lucide/svelte/icons/timer';
import Upload from '@lucide/svelte/icons/upload';
import X from '@lucide/svelte/icons/x';

export const ICONS = {
  arrow: ArrowDownUp,
  calendar: Calendar,
  'calendar-clock': CalendarClock,
  cd: ChevronDown,
  chart: ChartColumn,
  cl: ChevronLeft,
  cr: ChevronRight,
  cog: Cog,
  copy: Copy,
  cu: ChevronUp,
  download: Download,
  focus: Maximize2,
  folder: Folder,
  'folder-plus': FolderPlus,
  more: Ellipsis,
  keyboard: Keyboard,
  lock: Lock,
  moon: Moon,
  pencil: Pencil,
  pin: Pin,
  plus: Plus,
  receipt: Receipt,
  refresh: RotateCcw,
  search: Search,
  sidebar: PanelLeft,
  sun: Sun,
  timer: Timer,
  unfocus: Minimize2,
  upload: Upload,
  x: X,
} as const satisfies Record<string, Component<Record<string, unknown>>>;

export type IconName = keyof typeof ICONS;
