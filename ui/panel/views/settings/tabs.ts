// The Settings view's tabs, in the order of the tab bar. A subsystem that
// brings its own tab adds one line to TAB_VIEWS; until then its tab shows
// the plain "not here yet" text below.
import { reactive, type Component } from 'vue'
import BrainTab from './BrainTab.vue'
import ConnectorsTab from './ConnectorsTab.vue'
import DevicesTab from './DevicesTab.vue'
import GeneralTab from './GeneralTab.vue'
import MemoryTab from './MemoryTab.vue'
import SkillsTab from './SkillsTab.vue'
import VoiceTab from './VoiceTab.vue'

export type TabId = 'voice' | 'brain' | 'memory' | 'skills' | 'connectors' | 'devices' | 'general'

export interface TabInfo {
  id: TabId
  label: string
  icon: string
  // Shown while no component is registered for the tab.
  pending: string
}

export const TABS: TabInfo[] = [
  { id: 'voice', label: 'Voice', icon: 'wave', pending: '' },
  { id: 'brain', label: 'Brain', icon: 'sparkle', pending: '' },
  { id: 'memory', label: 'Memory', icon: 'brain', pending: '' },
  { id: 'skills', label: 'Skills', icon: 'file', pending: '' },
  { id: 'connectors', label: 'Connectors', icon: 'plug', pending: '' },
  {
    id: 'devices',
    label: 'Devices',
    icon: 'phone',
    pending: "Devices aren't here yet. Pairing your phone and hand gestures come in a later version.",
  },
  { id: 'general', label: 'General', icon: 'settings', pending: '' },
]

export const TAB_VIEWS: Partial<Record<TabId, Component>> = {
  voice: VoiceTab,
  brain: BrainTab,
  memory: MemoryTab,
  skills: SkillsTab,
  connectors: ConnectorsTab,
  devices: DevicesTab,
  general: GeneralTab,
}

// Set by whoever opens the Settings view on a tab other than the first.
export const settingsNav = reactive({ tab: '' as TabId | '' })

export function openSettingsOn(tab: TabId): void {
  settingsNav.tab = tab
}
