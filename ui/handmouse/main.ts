import { createApp } from 'vue'
import '../shared/look/tokens.css'
import '../shared/look/windowPage.css'
import './handmouse.css'
import HandMouse from './HandMouse.vue'
import { installErrorReporter } from '../shared/bridge/errorReporter'

const app = createApp(HandMouse)
installErrorReporter(app, 'handmouse')
app.mount('#app')
